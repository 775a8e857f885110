// The work at its limits and the structure operations timed on it, shared by the Node bench
// (bench/model-bench.ts) and the page run in Chromium and in the desktop webview
// (bench/pages/model-page.ts), so that every engine times the same operations on the same work.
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
  type ImportDraft,
} from '../web/model';
import { readWorkStateFully } from '../web/model/read-steps';

/** Chapters of the work. */
export const CHAPTERS = 500;
/** Scenes of the work: room for the addScene runs below the 10000-scene limit. */
export const SCENES = 9950;
/** Characters per scene: about 8 M in all. */
export const TEXT = 800;
/** Runs of each structure operation, each on the work as the previous one left it. */
export const OP_RUNS = 40;
/** What each operation may take at its 95th percentile, in ms. */
export const OP_GOAL_MS = 5;

/** Timing samples of one structure operation, with what it did beyond its name. */
export interface OpSamples {
  readonly name: string;
  readonly samples: number[];
  /** The mean over the runs, from one clock reading around them all: finer than a sample where the clock steps by a millisecond. */
  readonly meanMs: number;
  readonly extra?: string;
}

/** Builds the work: 500 chapters, 9,950 scenes of 800 characters. */
export function buildWork(): { doc: Y.Doc; ms: number } {
  const words = 'Il était une fois une autrice qui écrivait sans relâche, chapitre après chapitre. ';
  const text = words.repeat(Math.ceil(TEXT / words.length)).slice(0, TEXT - 1) + '\n';
  const doc = new Y.Doc();
  const start = performance.now();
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
  return { doc, ms: performance.now() - start };
}

/** What the work holds: chapters, scenes, characters and the size of its state as one update. */
export function describeWork(doc: Y.Doc): { chapters: number; scenes: number; characters: number; updateBytes: number } {
  const view = readWorkView(doc);
  const characters = view.scenes.reduce((n, s) => n + s.title.length + s.text.length, view.title.length);
  return {
    chapters: view.chapters.length,
    scenes: view.scenes.length,
    characters,
    updateBytes: Y.encodeStateAsUpdate(doc).length,
  };
}

/** Samples of `runs` calls of `fn`, in ms. */
export function sample(runs: number, fn: (i: number) => void): number[] {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn(i);
    samples.push(performance.now() - start);
  }
  return samples;
}

/** Samples of the full read of the work view (every scene), what each operation cost before the kept state. */
export function fullReadSamples(doc: Y.Doc, runs: number): number[] {
  return sample(runs, () => readWorkStateFully(doc));
}

/** Times each structure operation `runs` times, in this order, on the work as the previous runs left it. */
export function structureOperations(doc: Y.Doc, runs = OP_RUNS): OpSamples[] {
  const out: OpSamples[] = [];
  const op = (name: string, fn: (i: number) => void, extra?: string) => {
    const start = performance.now();
    const samples = sample(runs, fn);
    out.push({ name, samples, meanMs: (performance.now() - start) / runs, extra });
  };
  // The first read after building is the full one every later read patches.
  const view = readWorkView(doc);
  const target = view.chapters[Math.floor(view.chapters.length / 2)];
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
  return out;
}
