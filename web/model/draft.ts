import type * as Y from 'yjs';
import { checkGrowth } from './capacity';
import { ErrorCode, fail, ModelMessage } from './errors';
import { chapterIdFor, isChapterIdTaken } from './ids';
import { DEFAULT_SCENE_TITLE, Limit, Origin, POSITION_STEP } from './layout';
import { nextPosition, readWorkState } from './read';
import { newUuid } from '../base';
import { cutUnits, isObject, normalizeTitle } from './text';
import type { ImportDraft } from './types';
import { pushChapter, pushScene } from './write';

interface DraftShape {
  title: string;
  chapters: { title: string; scenes: { title: string; text: string }[] }[];
}

function isDraftShape(d: unknown): d is DraftShape {
  return (
    isObject(d) &&
    typeof d.title === 'string' &&
    Array.isArray(d.chapters) &&
    d.chapters.every(
      (c: unknown) =>
        isObject(c) &&
        typeof c.title === 'string' &&
        Array.isArray(c.scenes) &&
        c.scenes.every((s: unknown) => isObject(s) && typeof s.title === 'string' && typeof s.text === 'string'),
    )
  );
}

/** `base` made free among `taken` with " (n)", n from 2 per base title. */
function freeTitle(base: string, taken: Set<string>, nextN: Map<string, number>): string {
  if (!taken.has(base)) return base;
  let n = nextN.get(base) ?? 2;
  let candidate: string;
  do {
    const suffix = ` (${n})`;
    candidate = cutUnits(base, Limit.title - suffix.length) + suffix;
    n += 1;
  } while (taken.has(candidate));
  nextN.set(base, n);
  return candidate;
}

/**
 * Appends an import draft to the work: its chapters at the end (titles made
 * unique with " (n)", no season) and its scenes after every existing
 * position. Origin "import". Returns the id of the first imported scene.
 */
export function appendDraft(doc: Y.Doc, draft: ImportDraft): string {
  if (!isDraftShape(draft)) fail(ErrorCode.importContent);
  const sceneTotal = draft.chapters.reduce((n, c) => n + c.scenes.length, 0);
  if (draft.chapters.length === 0 || sceneTotal === 0) fail(ModelMessage.draftNeedsScene);
  const state = readWorkState(doc);
  checkGrowth(state.view, draft.chapters.length, sceneTotal);

  const fallback = normalizeTitle(draft.title);
  const takenTitles = new Set(state.displayed.values());
  const givenIds = new Set<string>();
  const nextN = new Map<string, number>();
  let position = nextPosition(state.view);
  const chapters = draft.chapters.map((chapter) => {
    const base = normalizeTitle(chapter.title) || fallback;
    if (base === '') fail(ErrorCode.importContent);
    const title = freeTitle(base, takenTitles, nextN);
    takenTitles.add(title);
    const id = chapterIdFor(title, (c) => givenIds.has(c) || isChapterIdTaken(state, c));
    givenIds.add(id);
    const scenes = chapter.scenes.map((scene) => {
      const s = {
        id: newUuid(),
        chapter: id,
        title: normalizeTitle(scene.title) || DEFAULT_SCENE_TITLE,
        text: scene.text,
        position,
      };
      position += POSITION_STEP;
      return s;
    });
    return { id, title, scenes };
  });
  doc.transact(() => {
    for (const chapter of chapters) {
      pushChapter(state.work, state.chapterArray, chapter.id, chapter.title, null);
      for (const scene of chapter.scenes) pushScene(state.sceneArray, scene);
    }
  }, Origin.import);
  return chapters.find((c) => c.scenes.length > 0)!.scenes[0].id;
}
