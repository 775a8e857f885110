// The release manifest of a built front end, and the offline worker that carries it.
//
// The worker holds the list of shell files with their digests, and the manifest holds the
// worker's digest: the release id is derived from the shell files, the worker's own code and
// the recovery reader, so it changes whenever any of them does, and is then written into both.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';

/** The first line of the built worker: its release manifest, read by the worker's code below it. */
export const RELEASE_LINE = 'const __MIRL_SHELL_RELEASE__=';

// What the worker accepts (it refuses its whole release otherwise): flat names, known extensions.
const SHELL_PATH = /^\/[A-Za-z0-9_-]+\.(?:html|js|css|png|svg|webmanifest|txt|woff2)$/;
const NOT_SHELL = ['/sw.js', '/release.json', '/recovery/index.html'];

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const TYPES = {
  html: 'text/html;charset=utf-8',
  js: 'text/javascript;charset=utf-8',
  css: 'text/css;charset=utf-8',
  woff2: 'font/woff2',
  svg: 'image/svg+xml',
  png: 'image/png',
  webmanifest: 'application/manifest+json',
  json: 'application/json',
  txt: 'text/plain;charset=utf-8',
};

/** The content type a path is served with. */
export const contentTypeOf = (path) => TYPES[path.split('.').pop()] ?? 'application/octet-stream';

function filesOf(out) {
  const all = [];
  (function walk(dir) {
    for (const name of readdirSync(dir).sort()) {
      const full = join(dir, name);
      if (statSync(full).isDirectory()) walk(full);
      else all.push('/' + relative(out, full).split('\\').join('/'));
    }
  })(out);
  return all;
}

/** The worker's code without a manifest line in front of it. */
export function workerCode(text) {
  if (!text.startsWith(RELEASE_LINE)) return text;
  const end = text.indexOf('\n');
  return end < 0 ? '' : text.slice(end + 1);
}

/**
 * (Re)writes "/sw.js" with the manifest in front and "/release.json" for the files now in `out`.
 * Answers the manifest.
 */
export function writeRelease(out) {
  const entry = (p) => ({ path: p, sha256: sha256(readFileSync(join(out, p))), type: contentTypeOf(p) });
  const shell = filesOf(out).filter((p) => !NOT_SHELL.includes(p)).sort().map(entry);
  const refused = shell.filter((a) => !SHELL_PATH.test(a.path)).map((a) => a.path);
  if (refused.length) throw new Error(`the offline worker would refuse these file names: ${refused.join(', ')}`);
  if (shell.length < 3 || shell.length > 64) throw new Error(`the shell has ${shell.length} files; the offline worker takes 3 to 64`);
  for (const needed of ['/index.html', '/manifest.webmanifest']) {
    if (!shell.some((a) => a.path === needed)) throw new Error(`the shell lacks ${needed}`);
  }
  const code = workerCode(readFileSync(join(out, 'sw.js'), 'utf8'));
  const readerBytes = readFileSync(join(out, 'recovery', 'index.html'));
  const recoveryReader = { path: '/recovery/index.html', bytes: readerBytes.length, sha256: sha256(readerBytes) };
  const id = sha256(JSON.stringify({ shell, worker: sha256(code), recoveryReader }));
  writeFileSync(join(out, 'sw.js'), `${RELEASE_LINE}${JSON.stringify({ version: 1, id, assets: shell })};\n${code}`);
  const manifest = { version: 1, id, assets: shell, worker: entry('/sw.js'), recoveryReader };
  writeFileSync(join(out, 'release.json'), JSON.stringify(manifest, null, 2) + '\n');
  return manifest;
}
