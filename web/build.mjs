// Builds the front end into one folder that the desktop host embeds and any
// static server can serve as the browser edition.
import * as esbuild from 'esbuild';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeRelease } from './tools/release.mjs';

const webDir = dirname(fileURLToPath(import.meta.url));
const root = resolve(webDir, '..');
const out = resolve(process.argv[2] ?? join(root, 'build', 'web'));
const assets = join(root, 'assets');
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const alias = { react: 'preact/compat', 'react-dom': 'preact/compat', 'react/jsx-runtime': 'preact/jsx-runtime' };
// Both engines the page runs on: the desktop webview and Chromium.
const target = ['es2022', 'safari16', 'chrome110'];
const common = {
  bundle: true,
  format: 'esm',
  target,
  minify: true,
  legalComments: 'none',
  alias,
  jsx: 'automatic',
  jsxImportSource: 'preact',
  metafile: true,
  logLevel: 'warning',
  absWorkingDir: webDir,
};

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

const bundled = new Set();
function notePackages(metafile) {
  for (const input of Object.keys(metafile.inputs)) {
    const m = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
    if (m) bundled.add(m[1]);
  }
}

// The Arweave gateway receipts must name: the same build setting the host is configured with.
const gateway = process.env.MIRL_ARWEAVE_GATEWAY || 'https://arweave.net';
if (!/^https:\/\/[a-z0-9.-]+(:[0-9]{1,5})?$/.test(gateway)) throw new Error(`MIRL_ARWEAVE_GATEWAY is not an https origin: ${gateway}`);

// The recovery reader is one self-contained page: one inline script and one inline style, each
// admitted by its own hash in the page's policy, and the notices of exactly what it bundles. It is
// built first, so that the page knows its size and digest.
const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
// The reader draws no component: preact, reached only through shared helpers' modules, installs
// its hooks at load time; declared free of side effects, what the reader does not call is dropped.
const withoutUnusedUi = {
  name: 'without-unused-ui',
  setup(build) {
    build.onResolve({ filter: /^preact(\/|$)/ }, async (args) => {
      if (args.pluginData === 'resolved') return undefined;
      const result = await build.resolve(args.path, { resolveDir: args.resolveDir, kind: args.kind, pluginData: 'resolved' });
      return { ...result, sideEffects: false };
    });
  },
};
const reader = await esbuild.build({
  ...common,
  format: 'iife',
  plugins: [withoutUnusedUi],
  entryPoints: [join(root, 'recovery', 'reader.ts')],
  write: false,
  define: { __MIRL_ARWEAVE_GATEWAY__: JSON.stringify(gateway) },
});
// Only packages whose code is in the page: imports that tree-shaking removed whole are not listed.
const readerPackages = new Set();
for (const output of Object.values(reader.metafile.outputs)) {
  for (const [input, { bytesInOutput }] of Object.entries(output.inputs)) {
    const m = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
    if (m && bytesInOutput > 0) {
      readerPackages.add(m[1]);
      bundled.add(m[1]);
    }
  }
}
const readerScript = reader.outputFiles[0].text.trim().replace(/<\/script/gi, '<\\/script');
// A classic script ends at the first "</script" and an opening "<script" would change how the
// parser reads it: neither may appear.
if (/<\/?script/i.test(readerScript.replace(/<\\\/script/gi, ''))) throw new Error('The recovery reader script holds a script tag.');
const readerStyle = readFileSync(join(root, 'recovery', 'style.css'), 'utf8').trim();
const hashOf = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
let licenses = '';
for (const pkg of [...readerPackages].sort()) {
  const dir = join(webDir, 'node_modules', pkg);
  const meta = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
  const licenceFile = readdirSync(dir).find((f) => /^(licen[cs]e|copying)/i.test(f));
  const text = licenceFile ? readFileSync(join(dir, licenceFile), 'utf8').trim() : `License: ${meta.license ?? 'see the package'}`;
  licenses += `<h3>${escapeHtml(`${meta.name} ${meta.version} — ${meta.license ?? ''}`)}</h3>\n<pre>${escapeHtml(text)}</pre>\n`;
}
const readerPage = readFileSync(join(root, 'recovery', 'index.html'), 'utf8')
  .replace('__SCRIPT_HASH__', hashOf(readerScript))
  .replace('__STYLE_HASH__', hashOf(readerStyle))
  .replace('__STYLE__', () => readerStyle)
  .replace('__LICENSES__', () => licenses)
  .replace('__SCRIPT__', () => readerScript);
const readerBytes = Buffer.from(readerPage, 'utf8');
if (readerBytes.length > 1_048_576) throw new Error(`The recovery reader weighs ${readerBytes.length} bytes, above 1 MiB.`);
mkdirSync(join(out, 'recovery'), { recursive: true });
writeFileSync(join(out, 'recovery', 'index.html'), readerBytes);
const recoveryReader = { path: '/recovery/index.html', bytes: readerBytes.length, sha256: sha256(readerBytes) };

// Workers first: the page learns their file names at build time.
const workers = await esbuild.build({
  ...common,
  entryPoints: {
    'chunk-search': 'workers/search.ts',
    'chunk-difference': 'workers/difference.ts',
    'chunk-import-worker': 'workers/import.ts',
    'chunk-export-worker': 'workers/export.ts',
  },
  entryNames: '[name]-[hash]',
  outdir: out,
});
notePackages(workers.metafile);
const workerFile = (name) =>
  '/' + Object.keys(workers.metafile.outputs).map((p) => p.split('/').pop()).find((f) => f.startsWith(`${name}-`));

const main = await esbuild.build({
  ...common,
  entryPoints: { chunk: 'shell/main.ts', 'chunk-import': 'import/index.ts' },
  entryNames: '[name]-[hash]',
  chunkNames: 'chunk-[hash]',
  splitting: true,
  outdir: out,
  define: {
    __MIRL_SEARCH_WORKER__: JSON.stringify(workerFile('chunk-search')),
    __MIRL_DIFFERENCE_WORKER__: JSON.stringify(workerFile('chunk-difference')),
    __MIRL_IMPORT_WORKER__: JSON.stringify(workerFile('chunk-import-worker')),
    __MIRL_EXPORT_WORKER__: JSON.stringify(workerFile('chunk-export-worker')),
    __MIRL_RECOVERY_READER__: JSON.stringify(recoveryReader),
    __MIRL_ARWEAVE_GATEWAY__: JSON.stringify(gateway),
  },
});
notePackages(main.metafile);

await esbuild.build({
  ...common,
  entryPoints: { sw: 'shell/sw.ts' },
  entryNames: '[name]',
  outdir: out,
});

await esbuild.build({
  ...common,
  entryPoints: { 'chunk-styles': join(webDir, 'styles.css') },
  entryNames: '[name]-[hash]',
  outdir: out,
  external: ['/*.woff2'],
});

// Output names in lower case, and every reference to them with it.
const renames = new Map();
for (const name of readdirSync(out)) {
  if (/^chunk-.*\.(js|css)$/.test(name) && name !== name.toLowerCase()) renames.set(name, name.toLowerCase());
}
for (const [from, to] of renames) renameSync(join(out, from), join(out, to));
for (const name of readdirSync(out)) {
  if (!/\.(js|css)$/.test(name)) continue;
  let text = readFileSync(join(out, name), 'utf8');
  let changed = false;
  for (const [from, to] of renames) {
    if (text.includes(from)) {
      text = text.split(from).join(to);
      changed = true;
    }
  }
  if (changed) writeFileSync(join(out, name), text);
}
const lower = (p) => p.split('/').pop().toLowerCase();
const entryFile = (meta, entry) =>
  lower(Object.entries(meta.outputs).find(([, o]) => o.entryPoint === entry)[0]);
const mainFile = entryFile(main.metafile, 'shell/main.ts');
// The first script's own imports, named in the page so that they load beside it instead of once
// it has been read.
const closureOf = (entry) => {
  const outputs = main.metafile.outputs;
  const start = Object.keys(outputs).find((p) => outputs[p].entryPoint === entry);
  const seen = new Set([start]);
  for (const queue = [start]; queue.length; ) {
    for (const { path, kind } of outputs[queue.shift()].imports) {
      if (kind === 'import-statement' && !seen.has(path)) seen.add(path) && queue.push(path);
    }
  }
  return [...seen].map(lower);
};
// Only the first script's: preloading the Library or the workspace as well delays the first
// script and draws the workspace no sooner.
const firstImports = closureOf('shell/main.ts').filter((f) => f !== mainFile).sort();
const styleFile = readdirSync(out).find((f) => f.startsWith('chunk-styles-') && f.endsWith('.css'));

// Fonts, icons and the manifest.
const fonts = [
  ['@fontsource-variable/ibm-plex-sans/files/ibm-plex-sans-latin-wght-normal.woff2', 'ibm-plex-sans-latin-400-500.woff2'],
  ['@fontsource/ibm-plex-serif/files/ibm-plex-serif-latin-400-normal.woff2', 'ibm-plex-serif-latin-400-normal.woff2'],
  ['@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2', 'ibm-plex-mono-latin-400-normal.woff2'],
];
for (const [from, to] of fonts) copyFileSync(join(webDir, 'node_modules', from), join(out, to));
for (const pkg of ['@fontsource-variable/ibm-plex-sans', '@fontsource/ibm-plex-serif', '@fontsource/ibm-plex-mono']) bundled.add(pkg);
copyFileSync(join(assets, 'icons', 'icon.svg'), join(out, 'icon.svg'));
copyFileSync(join(assets, 'icons', 'icon-192.png'), join(out, 'icon-192.png'));
copyFileSync(join(assets, 'icons', 'icon-512.png'), join(out, 'icon-512.png'));
copyFileSync(join(assets, 'manifest.webmanifest'), join(out, 'manifest.webmanifest'));

writeFileSync(
  join(out, 'index.html'),
  readFileSync(join(assets, 'index.html'), 'utf8')
    .replaceAll('__MAIN_MODULE__', `/${mainFile}`)
    .replace('__MODULE_PRELOADS__', () => firstImports.map((f) => `<link rel="modulepreload" href="/${f}">`).join('\n'))
    .replaceAll('__STYLE_SHEET__', `/${styleFile}`),
);

// Notices of what the release really carries.
let notices = 'MIRL — Atelier d’écriture\nNotices of the open-source components, fonts and texts it carries.\n\n';
for (const pkg of [...bundled].sort()) {
  const dir = join(webDir, 'node_modules', pkg);
  const meta = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
  const licenceFile = readdirSync(dir).find((f) => /^(licen[cs]e|copying)/i.test(f));
  notices += `== ${meta.name} ${meta.version} — ${meta.license ?? 'see below'}\n`;
  if (licenceFile) notices += readFileSync(join(dir, licenceFile), 'utf8').trim() + '\n';
  notices += '\n';
}
notices += readFileSync(join(assets, 'NOTICES-texts.txt'), 'utf8');
writeFileSync(join(out, 'THIRD_PARTY_NOTICES.txt'), notices);

// The release manifest, and the offline worker carrying it.
const { id, assets: shellAssets } = writeRelease(out);

console.log(`front end built: ${shellAssets.length + 3} files, release ${id.slice(0, 12)}…`);
