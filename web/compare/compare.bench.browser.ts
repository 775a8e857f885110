// Comparison figures in real Chromium; prints them, asserts nothing about time.
// Run from web/: npx vitest run --config search/search.bench.config.ts
import { below, prng } from '../testing';
import { diffWords } from './compare-texts';
import { runComparison } from './run-comparison';
import { wordSegments } from './segments';

const startWorker = () => new Worker(new URL('../workers/difference.ts', import.meta.url), { type: 'module' });

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const VOCABULARY = 'le la un une et mais elle il sur dans avec maison jardin rivière lumière matin soir regarda marcha écrivit lentement soudain encore'.split(' ');

function scene(random: () => number): string {
  let text = '';
  while (text.length < 200_000) text += VOCABULARY[below(random, VOCABULARY.length)] + (random() < 0.08 ? '. ' : ' ');
  return text.slice(0, 200_000);
}

/** Replaces a share of the words, spread at random or in one block. */
function changed(random: () => number, text: string, share: number, block: boolean): string {
  const segments = wordSegments(text)!;
  const words = segments.flatMap((s, i) => (/\p{L}/u.test(s) ? [i] : []));
  const count = Math.round(words.length * share);
  const start = below(random, words.length - count);
  for (let n = 0; n < count; n++) {
    const i = block ? words[start + n] : words[below(random, words.length)];
    segments[i] = `neuf${n}`;
  }
  return segments.join('');
}

test('comparison of two 200,000-character scene versions', async () => {
  const random = prng(34);
  const before = scene(random);
  console.log('change            | diffWords (ms) | worker round trip (ms) | detailed | parts');
  for (const [name, share, block] of [
    ['1 % spread', 0.01, false],
    ['10 % spread', 0.1, false],
    ['50 % spread', 0.5, false],
    ['0.1 % in one block', 0.001, true],
    ['60 words spread', 60 / 35_000, false],
  ] as const) {
    const after = changed(random, before, share, block);
    const direct: number[] = [];
    const trip: number[] = [];
    let result = diffWords(before, after);
    for (let i = 0; i < 5; i++) {
      let t = performance.now();
      result = diffWords(before, after);
      direct.push(performance.now() - t);
      t = performance.now();
      await runComparison(before, after, new AbortController().signal, { startWorker });
      trip.push(performance.now() - t);
    }
    console.log(`${name.padEnd(18)}| ${median(direct).toFixed(1)} | ${median(trip).toFixed(1)} | ${result.detailed} | ${result.parts.length}`);
  }
});
