// Fails when front-end folders import each other in a cycle. Every source file that ships is an
// entry (tests and their helpers may reach up and are left out); esbuild resolves the imports
// the way the real build does, after type elision.
import * as esbuild from 'esbuild';
import { readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describeCycle, folderCycles, folderGraph } from './import-cycles.mjs';

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const root = resolve(webDir, '..');

// Test files and test helpers; everything else under web/ (and the recovery reader) ships.
const TEST_ONLY = [/\.test\.tsx?$/, /\.bench\./, /(^|\/)testing(\/|\.tsx?$)/, /(^|\/)fixtures\.tsx?$/, /(^|\/)test-helpers\.ts$/, /\.config\.ts$/, /(^|\/)dom-setup\.ts$/];

function sources(dir, out = []) {
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules' || name.startsWith('.')) continue;
    const full = join(dir, name);
    if (statSync(full).isDirectory()) sources(full, out);
    else if (/\.tsx?$/.test(name) && !/\.d\.ts$/.test(name)) out.push(full);
  }
  return out;
}

const entryPoints = [...sources(webDir), ...sources(join(root, 'recovery'))].filter(
  (file) => !TEST_ONLY.some((pattern) => pattern.test(file.slice(root.length + 1))),
);

const result = await esbuild.build({
  entryPoints,
  absWorkingDir: webDir,
  bundle: true,
  write: false,
  metafile: true,
  format: 'esm',
  splitting: true,
  outdir: join(root, 'build', 'import-check'),
  packages: 'external',
  jsx: 'automatic',
  jsxImportSource: 'preact',
  logLevel: 'error',
});

const graph = folderGraph(result.metafile.inputs, webDir, webDir);
const cycles = folderCycles(graph);
if (cycles.length > 0) {
  for (const group of cycles) console.error(describeCycle(graph, group));
  console.error(`${cycles.length} import cycle(s) between front-end folders`);
  process.exit(1);
}
console.log(`no import cycle between the ${graph.size} front-end folders (${entryPoints.length} source files)`);
