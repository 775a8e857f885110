// Runs the search and comparison benchmarks in the browser project's Chromium,
// with ripgrep timed beside them on the same text written to a file:
//   npx vitest run --config search/search.bench.config.ts      (from web/)
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import base from '../vitest.config';
import { benchScenes } from './corpus.bench';

type Project = { test?: { name?: string; include?: string[]; testTimeout?: number; browser?: object } };
const projects = ((base as { test?: { projects?: Project[] } }).test?.projects ?? []) as Project[];
const browser = projects.find((p) => p.test?.name === 'browser');
if (!browser?.test) throw new Error('The browser test project is missing from vitest.config.ts.');

const root = fileURLToPath(new URL('../..', import.meta.url));
let corpus: string | undefined;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Times `rg` over the benchmark text on disk: the median of several runs, and what it found. */
function ripgrep(_ctx: unknown, args: string[], runs = 7): { ms: number; output: string } {
  if (!corpus) {
    mkdirSync(join(root, 'build', 'bench'), { recursive: true });
    corpus = join(root, 'build', 'bench', 'search-corpus.txt');
    const chapters = benchScenes();
    chapters[chapters.length - 1].pop();
    writeFileSync(corpus, chapters.flat().join('\n'));
  }
  const samples: number[] = [];
  let output = '';
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    try {
      output = execFileSync('rg', [...args, corpus], { encoding: 'utf8', maxBuffer: 1 << 26 });
    } catch (e) {
      // No match: rg exits 1.
      output = (e as { stdout?: string }).stdout ?? '';
    }
    samples.push(performance.now() - start);
  }
  return { ms: median(samples), output: output.trim() };
}

export default defineConfig({
  ...(base as object),
  root: fileURLToPath(new URL('..', import.meta.url)),
  test: {
    ...(base as { test?: object }).test,
    projects: [
      {
        ...browser,
        test: {
          ...browser.test,
          name: 'bench',
          include: ['search/search.bench.browser.ts', 'compare/compare.bench.browser.ts'],
          testTimeout: 900_000,
          // One benchmark at a time, so neither skews the other's figures.
          fileParallelism: false,
          browser: { ...(browser.test.browser as object), commands: { ripgrep } },
        },
      },
    ],
  },
});
