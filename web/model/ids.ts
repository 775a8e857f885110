import { chapterTitleKey, episodeSeasonKey, WorkKey } from './layout';
import type { WorkState } from './read';
import { newUuid } from '../base';

/** Prefix of the chapter ids made when a title is already taken as an id. */
export const CHAPTER_ID_PREFIX = 'chapter:';

/**
 * True when `id` may not be given to a new chapter: it is listed, named by a
 * scene (trashed ones included), or still has keys of its own in the work map
 * (or a place in `chapterOrder`) that a new chapter would otherwise inherit.
 */
export function isChapterIdTaken(state: WorkState, id: string): boolean {
  return (
    state.listed.has(id) ||
    state.sceneChapters.has(id) ||
    state.work.has(chapterTitleKey(id)) ||
    state.work.has(episodeSeasonKey(id)) ||
    inStoredOrder(state, id)
  );
}

/**
 * The chapter-id rule: the trimmed title itself, unless taken; then
 * "chapter:" and a new UUID (the title then goes under `chapterTitle/`).
 */
export function chapterIdFor(title: string, taken: (id: string) => boolean): string {
  return taken(title) ? CHAPTER_ID_PREFIX + newUuid() : title;
}

function inStoredOrder(state: WorkState, id: string): boolean {
  const order = state.work.get(WorkKey.chapterOrder);
  return Array.isArray(order) && order.includes(id);
}
