// Work model figures on a work at its limits, in Node: reading, the derived forms, and single
// structure operations beside one full read of the work view. The same operations run in
// Chromium and in the desktop webview through bench/model-browsers.mjs.
// Run: node bench/lib/run-ts.mjs bench/model-bench.ts
import { readWorkView, toManuscript, toMarkdown, toSnapshot } from '../web/model';
import { reportGoal } from './lib/goals.mjs';
import { median, percentile } from './lib/stats.mjs';
import { buildWork, describeWork, fullReadSamples, OP_GOAL_MS, OP_RUNS, sample, structureOperations } from './model-ops';

const RUNS = 9;

const line = (name: string, ms: number, extra = '') =>
  console.log(`${name.padEnd(34)} ${ms.toFixed(2).padStart(9)} ms${extra ? `  ${extra}` : ''}`);
const time = (runs: number, fn: (i: number) => void) => median(sample(runs, fn));

const { doc, ms: buildMs } = buildWork();
const work = describeWork(doc);
console.log(
  `work: ${work.chapters} chapters, ${work.scenes} scenes, ${(work.characters / 1e6).toFixed(2)} M characters, ` +
    `${(work.updateBytes / 1e6).toFixed(2)} MB as one update (median of ${RUNS} runs below)`,
);
line('build (initializeWork + appendDraft)', buildMs, '(once)');
line('readWorkView (nothing changed)', time(RUNS, () => readWorkView(doc)));
line('toMarkdown (read included)', time(RUNS, () => toMarkdown(readWorkView(doc))));
line('toManuscript (read included)', time(RUNS, () => toManuscript(readWorkView(doc))));
line('toSnapshot (read included)', time(RUNS, () => toSnapshot(readWorkView(doc))));

// Every operation reads the work first: the kept state makes that read cost
// what changed since the last one, where a full read walks all 10000 scenes.
const full = fullReadSamples(doc, RUNS);
line('full read (every scene)', median(full));

console.log(`structure operations, ${OP_RUNS} each, beside the full read above:`);
for (const { name, samples, meanMs, extra } of structureOperations(doc)) {
  reportGoal({
    goal: `structure operation ${name}`,
    where: 'Node',
    measured: { p50: percentile(samples, 50), p95: percentile(samples, 95) },
    peer: { p50: percentile(full, 50), p95: percentile(full, 95) },
    peerName: 'one full read of the work view',
    limit: { at_most: OP_GOAL_MS },
  });
  console.log(`  mean ${meanMs.toFixed(2)} ms over ${samples.length} runs${extra ? `; ${extra}` : ''}`);
}
