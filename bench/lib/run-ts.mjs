// Runs a TypeScript benchmark of the repository under Node: bundled with the front end's
// packages into build/bench/, then imported.
import { mkdirSync, writeFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { bundlePage } from '../../tests/e2e/lib/pages.mjs';
import { BUILD } from '../../tests/e2e/lib/paths.mjs';

const entry = resolve(process.argv[2]);
const out = join(BUILD, 'bench', basename(entry).replace(/\.ts$/, '.mjs'));
mkdirSync(join(BUILD, 'bench'), { recursive: true });
writeFileSync(out, await bundlePage(entry, { platform: 'node' }));
process.env.MIRL_BENCH_GOALS ||= join(BUILD, 'bench', 'goals.jsonl');
await import(pathToFileURL(out).href);
