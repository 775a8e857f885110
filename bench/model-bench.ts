// Work model figures on a work at its limits: reading, the derived forms,
// and single structure operations. Run: node bench/lib/run-ts.mjs bench/model-bench.ts
import { Y } from '../web/testing/yjs';
import {
  addScene,
  appendDraft,
  initializeWork,
  moveScene,
  readWorkView,
  toManuscript,
  toMarkdown,
  toSnapshot,
  type ImportDraft,
} from '../web/model';
import { median } from './lib/stats.mjs';

const CHAPTERS = 500;
const SCENES = 9980; // room for the addScene runs below the 10000-scene limit
const TEXT = 800; // characters per scene: about 8 M in all
const RUNS = 9;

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
line('readWorkView', time(RUNS, () => readWorkView(doc)));
line('toMarkdown (read included)', time(RUNS, () => toMarkdown(readWorkView(doc))));
line('toManuscript (read included)', time(RUNS, () => toManuscript(readWorkView(doc))));
line('toSnapshot (read included)', time(RUNS, () => toSnapshot(readWorkView(doc))));

let updateBytes = 0;
doc.on('update', (u: Uint8Array) => (updateBytes = u.length));
const target = view.chapters[CHAPTERS / 2];
line('addScene', time(RUNS, () => addScene(doc, target, 'Nouvelle')), `update ${updateBytes} B`);

const ids = readWorkView(doc).scenes.filter((s) => !s.trashed && s.chapter === target).map((s) => s.id);
const order = [...ids];
line(
  'moveScene (last to first)',
  time(RUNS, () => {
    const last = order.pop() as string;
    moveScene(doc, last, target, order[0]);
    order.unshift(last);
  }),
  `update ${updateBytes} B, chapter of ${ids.length} scenes renumbered`,
);
const other = view.chapters[1];
line(
  'moveScene (to another chapter)',
  time(RUNS, (i) => moveScene(doc, ids[i], other, null)),
  `update ${updateBytes} B`,
);
