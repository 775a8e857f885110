// The real workers in Chromium, with the platform's own segmenter.
import { describe, expect, it } from 'vitest';
import { runComparison } from './run-comparison';

const startWorker = () => new Worker(new URL('../workers/difference.ts', import.meta.url), { type: 'module' });
const words = (n: number) => Array.from({ length: n }, (_, i) => `mot${i}`).join(' ');

describe('comparison worker', () => {
  it('compares one changed word in a long scene word by word', async () => {
    const before = words(20_000);
    const after = before.replace(' mot10000 ', ' ligne ');
    const result = await runComparison(before, after, new AbortController().signal, { startWorker });
    expect(result.detailed).toBe(true);
    expect(result.parts.map((p) => [p.kind, p.kind === 'equal' ? p.text.length : p.text])).toEqual([
      ['equal', before.indexOf('mot10000')],
      ['removed', 'mot10000'],
      ['added', 'ligne'],
      ['equal', before.length - before.indexOf('mot10000') - 8],
    ]);
  });

  it('gives the overall answer over the whole texts past 100,000 segments', async () => {
    const before = words(50_001); // 100,001 segments with the spaces
    const after = before.replace('mot7 ', 'mot7bis ');
    const result = await runComparison(before, after, new AbortController().signal, { startWorker });
    expect(result).toEqual({ detailed: false, parts: [{ kind: 'removed', text: before }, { kind: 'added', text: after }] });
    const under = words(50_000);
    const detailed = await runComparison(under, under.replace('mot7 ', 'mot7bis '), new AbortController().signal, { startWorker });
    expect(detailed.detailed).toBe(true);
  });
});
