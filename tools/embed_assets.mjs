// Compresses the built front end with Brotli and writes the C++ table that
// embeds it, the content-type table the host serves with, and the release
// facts the host compiles in.
import { createHash } from 'node:crypto';
import { brotliCompressSync, constants } from 'node:zlib';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const [webDir, outDir] = process.argv.slice(2);
if (!webDir || !outDir) throw new Error('usage: embed_assets.mjs WEB_DIR OUT_DIR');

// The one table of content types by extension.
const types = JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'content-types.json'), 'utf8'));
function contentTypeFor(path) {
  const slash = path.lastIndexOf('/');
  const dot = path.lastIndexOf('.');
  const ext = dot > slash ? path.slice(dot) : '';
  return Object.hasOwn(types.byExtension, ext) ? types.byExtension[ext] : types.fallback;
}

function walk(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...walk(full));
    else out.push(full);
  }
  return out;
}

// Hash sources of a page's inline scripts, as the policy admits them.
function inlineScriptHashes(html) {
  const hashes = [];
  const re = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
  for (let m; (m = re.exec(html)); ) {
    if (/\bsrc\s*=/.test(m[1])) continue;
    hashes.push(`'sha256-${createHash('sha256').update(m[2], 'utf8').digest('base64')}'`);
  }
  return hashes.join(' ');
}

const files = walk(webDir).map((full) => '/' + relative(webDir, full).split('\\').join('/'));
mkdirSync(join(outDir, 'assets'), { recursive: true });
const release = JSON.parse(readFileSync(join(webDir, 'release.json'), 'utf8'));
if (!/^[0-9a-f]{64}$/.test(release.id)) throw new Error('release.json has no valid id');
// The page's own manifest must announce the types the host will serve.
for (const entry of [...release.assets, release.worker]) {
  if (entry.type !== contentTypeFor(entry.path)) {
    throw new Error(`release.json lists ${entry.path} as ${entry.type}, the host serves ${contentTypeFor(entry.path)}`);
  }
}

let asm = '';
let table = '';
files.forEach((path, i) => {
  const raw = readFileSync(join(webDir, path));
  const packed = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
  const file = join(outDir, 'assets', `${i}.br`);
  writeFileSync(file, packed);
  const sym = `mirl_asset_${i}`;
  asm += `  ".balign 16\\n${sym}:\\n.incbin \\"${file}\\"\\n${sym}_end:\\n"\n`;
  const hashes = path.endsWith('.html') ? inlineScriptHashes(raw.toString('utf8')) : '';
  table += `  {${JSON.stringify(path)}, reinterpret_cast<const unsigned char*>(${sym}), static_cast<size_t>(${sym}_end - ${sym}), ${JSON.stringify(hashes)}},\n`;
});

const decls = files.map((_, i) => `extern "C" const char mirl_asset_${i}[], mirl_asset_${i}_end[];`).join('\n');
writeFileSync(
  join(outDir, 'assets_data.cpp'),
  `// Generated from the front-end build. Do not edit.
#include <cstddef>
#include "app/assets.h"

__asm__(".section .rodata\\n"
${files.map((_, i) => `  ".global mirl_asset_${i}\\n.global mirl_asset_${i}_end\\n"`).join('\n')}
${asm}  ".previous\\n");

${decls}

namespace mirl {
extern const EmbeddedAsset kEmbeddedAssets[] = {
${table}};
extern const size_t kEmbeddedAssetCount = ${files.length};

extern const ContentType kContentTypes[] = {
${Object.entries(types.byExtension).map(([ext, type]) => `  {${JSON.stringify(ext)}, ${JSON.stringify(type)}},`).join('\n')}
};
extern const size_t kContentTypeCount = ${Object.keys(types.byExtension).length};
extern const char kFallbackContentType[] = ${JSON.stringify(types.fallback)};
}  // namespace mirl
`,
);

const reader = release.recoveryReader;
writeFileSync(
  join(outDir, 'release_info.h'),
  `// Generated from the front-end build. Do not edit.
#pragma once
#define MIRL_RELEASE_ID "${release.id}"
#define MIRL_RECOVERY_READER_BYTES ${Number(reader.bytes)}
#define MIRL_RECOVERY_READER_SHA256 "${reader.sha256}"
`,
);
