// Work model figures on a work at its limits: reading, the derived forms,
// and single structure operations. Run: node bench/lib/run-ts.mjs bench/model-bench.ts
import { Y } from '../web/testing/yjs';
import {
  addChapter,
  addScene,
  appendDraft,
  initializeWork,
  moveChapter,
  moveScene,
  readWorkView,
  renameChapter,
  renameScene,
  setSceneTrashed,
  toManuscript,
  toMarkdown,
  toSnapshot,
  type ImportDraft,
} from '../web/model';
import { readWorkStateFully } from '../web/model/read-steps';
import { median, percentile } from './lib/stats.mjs';

const CHAPTERS = 500;
const SCENES = 9950; // room for the addScene runs below the 10000-scene limit
const TEXT = 800; // characters per scene: about 8 M in all
const RUNS = 9;
// Structure operations: each one on the work as the previous one left it.
const OP_RUNS = 40;
const OP_GOAL_MS = 5;

function time(runs: number, fn: (i: number) => void): number {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn(i);
    samples.push(performance.now() - start);
  }
  return median(samples);
}

const line = (name: string, ms: number, extra = '') =>
  console.log(`${name.padEnd(34)} ${ms.toFixed(2).padStart(9)} ms${extra ? `  ${extra}` : ''}`);

const words = 'Il était une fois une autrice qui écrivait sans relâche, chapitre après chapitre. ';
const text = words.repeat(Math.ceil(TEXT / words.length)).slice(0, TEXT - 1) + '\n';

const doc = new Y.Doc();
const buildStart = performance.now();
initializeWork(doc, 'Ouvrage de mesure', 'Prologue', 'Ouverture');
const perChapter = Math.ceil((SCENES - 1) / CHAPTERS);
let left = SCENES - 1;
const draft: ImportDraft = {
  title: 'Import',
  chapters: Array.from({ length: CHAPTERS }, (_, c) => {
    const n = Math.min(perChapter, left);
    left -= n;
    return {
      title: `Chapitre ${c + 1}`,
      scenes: Array.from({ length: n }, (_, s) => ({ title: `Scène ${c + 1}.${s + 1}`, text })),
    };
  }),
};
appendDraft(doc, draft);
const buildMs = performance.now() - buildStart;

const view = readWorkView(doc);
const characters = view.scenes.reduce((n, s) => n + s.title.length + s.text.length, view.title.length);
console.log(
  `work: ${view.chapters.length} chapters, ${view.scenes.length} scenes, ${(characters / 1e6).toFixed(2)} M characters, ` +
    `${(Y.encodeStateAsUpdate(doc).length / 1e6).toFixed(2)} MB as one update (median of ${RUNS} runs below)`,
);
line('build (initializeWork + appendDraft)', buildMs, '(once)');
line('readWorkView (nothing changed)', time(RUNS, () => readWorkView(doc)));
line('toMarkdown (read included)', time(RUNS, () => toMarkdown(readWorkView(doc))));
line('toManuscript (read included)', time(RUNS, () => toManuscript(readWorkView(doc))));
line('toSnapshot (read included)', time(RUNS, () => toSnapshot(readWorkView(doc))));

// Every operation reads the work first: the kept state makes that read cost
// what changed since the last one, where a full read walks all 10000 scenes.
line('full read (every scene)', time(RUNS, () => readWorkStateFully(doc)));


function op(name: string, fn: (i: number) => void, extra = ''): void {
  const samples: number[] = [];
  for (let i = 0; i < OP_RUNS; i++) {
    const start = performance.now();
    fn(i);
    samples.push(performance.now() - start);
  }
  const p50 = percentile(samples, 50);
  const p95 = percentile(samples, 95);
  const verdict = p95 <= OP_GOAL_MS ? 'within' : 'OVER';
  console.log(
    `${name.padEnd(40)} p50 ${p50.toFixed(2).padStart(6)} ms  p95 ${p95.toFixed(2).padStart(6)} ms  ` +
      `goal ≤ ${OP_GOAL_MS} ms (${verdict})${extra ? `  ${extra}` : ''}`,
  );
}

console.log(`structure operations, ${OP_RUNS} each; before, each one began with the full read above:`);
const target = view.chapters[CHAPTERS / 2];
op('addScene', () => addScene(doc, target, 'Nouvelle'));
const ids = readWorkView(doc).scenes.filter((s) => !s.trashed && s.chapter === target).map((s) => s.id);
const order = [...ids];
op(
  'moveScene (last to first)',
  () => {
    const last = order.pop() as string;
    moveScene(doc, last, target, order[0]);
    order.unshift(last);
  },
  `chapter of ${ids.length} scenes renumbered`,
);
const other = view.chapters[1];
op('moveScene (to another chapter)', (i) => moveScene(doc, ids[i % ids.length], other, null));
op('renameScene', (i) => renameScene(doc, ids[0], `Titre ${i}`));
op('setSceneTrashed (to the trash and back)', (i) => setSceneTrashed(doc, ids[1], i % 2 === 0));
op('addChapter', (i) => addChapter(doc, `Ajout ${i}`));
op('renameChapter', (i) => renameChapter(doc, view.chapters[2], `Renommé ${i}`));
op('moveChapter (last to first)', () => {
  const chapters = readWorkView(doc).chapters;
  moveChapter(doc, chapters[chapters.length - 1], chapters[0]);
});
