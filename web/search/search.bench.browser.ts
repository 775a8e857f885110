// Search figures in real Chromium beside ripgrep on the same text; prints
// them, asserts nothing about time. Run from web/:
//   npx vitest run --config search/search.bench.config.ts
import { commands } from 'vitest/browser';
import * as Y from 'yjs';
import { appendDraft, initializeWork, readWorkView, type WorkView } from '../model';
import { BENCH_WORDS, benchScenes } from './corpus.bench';
import { searchScenes, type ResultPage, type SearchCursor } from './search-scenes';

declare module 'vitest/browser' {
  interface BrowserCommands {
    ripgrep(args: string[], runs?: number): Promise<{ ms: number; output: string }>;
  }
}

const startWorker = () => new Worker(new URL('../workers/search.ts', import.meta.url), { type: 'module' });
const RUNS = 5;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Runs `work` while a timer chain measures the longest the page went without running it. */
async function withPauses<T>(work: () => Promise<T>): Promise<{ value: T; ms: number; longestPause: number }> {
  let longest = 0;
  let last = performance.now();
  let running = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const start = performance.now();
  const value = await work();
  const ms = performance.now() - start;
  running = false;
  return { value, ms, longestPause: longest };
}

async function fullCount(work: WorkView, query: string): Promise<number> {
  let count = 0;
  let cursor: SearchCursor | null = null;
  do {
    const page: ResultPage = await searchScenes(work, query, false, cursor, new AbortController().signal, 5000, { startWorker });
    count += page.items.length;
    cursor = page.next;
  } while (cursor);
  return count;
}

test('search of an 8 M-character work beside ripgrep', async () => {
  const doc = new Y.Doc();
  const chapters = benchScenes();
  initializeWork(doc, 'Banc', 'Prologue', 'Ouverture');
  // The opening scene and these 9999 fill the work to its 10,000 scenes.
  chapters[chapters.length - 1].pop();
  appendDraft(doc, {
    title: 'Banc',
    chapters: chapters.map((scenes, c) => ({ title: `Chapitre ${c + 1}`, scenes: scenes.map((text, s) => ({ title: `Scène ${s + 1}`, text })) })),
  });
  const work = readWorkView(doc);
  const characters = work.scenes.reduce((n, s) => n + s.text.length, 0);
  console.log(`work: ${work.scenes.length} scenes, ${characters.toLocaleString('en')} characters`);
  console.log('word        | first page (ms) | longest pause | rg -i -m 40 | full count (ms) | matches | longest pause | rg -i --count-matches | rg count');
  for (const [kind, word] of Object.entries(BENCH_WORDS)) {
    const first: number[] = [];
    const firstPauses: number[] = [];
    const full: number[] = [];
    const fullPauses: number[] = [];
    let matches = 0;
    for (let i = 0; i < RUNS; i++) {
      const a = await withPauses(() => searchScenes(work, word, false, null, new AbortController().signal, 40, { startWorker }));
      first.push(a.ms);
      firstPauses.push(a.longestPause);
      const b = await withPauses(() => fullCount(work, word));
      full.push(b.ms);
      fullPauses.push(b.longestPause);
      matches = b.value;
    }
    const rgFirst = await commands.ripgrep(['-i', '-m', '40', word]);
    const rgCount = await commands.ripgrep(['-i', '--count-matches', word]);
    console.log(
      [
        `${kind} «${word}»`.padEnd(22),
        median(first).toFixed(1),
        median(firstPauses).toFixed(1),
        rgFirst.ms.toFixed(1),
        median(full).toFixed(1),
        matches,
        median(fullPauses).toFixed(1),
        rgCount.ms.toFixed(1),
        rgCount.output || '0',
      ].join(' | '),
    );
  }
});
