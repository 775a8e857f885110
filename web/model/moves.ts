import type * as Y from 'yjs';
import { ErrorCode, fail, ModelMessage } from './errors';
import { groupBySeason } from './groups';
import { Origin, POSITION_STEP, SceneKey, seasonRankKey, WorkKey } from './layout';
import { readWorkState } from './read';
import { isValidTitle } from './text';
import { setIfChanged } from './write';

// Moves write under "plan-move" so that the plan's undo can take back the
// last moves, one step per move.

/** `list` without `item`, with `item` inserted before `before` (or at the end). */
function reinsert(list: readonly string[], item: string, before: string | null): string[] {
  const rest = list.filter((x) => x !== item);
  const at = before === null ? rest.length : rest.indexOf(before);
  rest.splice(at < 0 ? rest.length : at, 0, item);
  return rest;
}

function sameOrder(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

/**
 * Moves a chapter before another chapter of its season group, or to the end
 * of the group (`beforeId` null). Writes the whole new order as `chapterOrder`.
 */
export function moveChapter(doc: Y.Doc, chapterId: string, beforeId: string | null): void {
  const state = readWorkState(doc);
  if (!state.listed.has(chapterId)) fail(ModelMessage.chapterNotFound);
  const group = groupBySeason(state.view).find((g) => g.chapters.includes(chapterId));
  if (!group) fail(ModelMessage.chapterNotFound);
  if (beforeId !== null) {
    if (!state.listed.has(beforeId)) fail(ModelMessage.chapterNotFound);
    if (!group.chapters.includes(beforeId)) fail(ErrorCode.invalidChapterMove);
    if (beforeId === chapterId) return;
  }
  const moved = reinsert(group.chapters, chapterId, beforeId);
  if (sameOrder(moved, group.chapters)) return;
  const members = new Set(group.chapters);
  let next = 0;
  const order = state.view.chapters.map((c) => (members.has(c) ? moved[next++] : c));
  // `chapterOrder` only holds valid titles; an id that is not one (from a
  // foreign document) would make the work unreadable once written there.
  if (!order.every((c) => isValidTitle(c))) fail(ErrorCode.invalidChapterMove);
  doc.transact(() => state.work.set(WorkKey.chapterOrder, order), Origin.planMove);
}

/**
 * Moves an active scene into a listed chapter, before an active scene of
 * that chapter or at its end; the target chapter's scenes are renumbered
 * 1024 × index (only changed positions are written).
 */
export function moveScene(doc: Y.Doc, sceneId: string, chapterId: string, beforeId: string | null): void {
  const state = readWorkState(doc);
  const entry = state.scenes.get(sceneId);
  if (!entry || entry.view.trashed) fail(ModelMessage.sceneNotFound);
  if (!state.listed.has(chapterId)) fail(ModelMessage.chapterNotFound);
  if (beforeId !== null) {
    const before = state.scenes.get(beforeId);
    if (!before || before.view.trashed || before.view.chapter !== chapterId) fail(ErrorCode.invalidSceneMove);
    if (beforeId === sceneId) return;
  }
  const current = state.view.scenes.filter((s) => !s.trashed && s.chapter === chapterId);
  const ids = current.map((s) => s.id);
  const moved = reinsert(ids, sceneId, beforeId);
  const changesChapter = entry.view.chapter !== chapterId;
  if (!changesChapter && sameOrder(moved, ids)) return;
  doc.transact(() => {
    if (changesChapter) entry.map.set(SceneKey.chapter, chapterId);
    moved.forEach((id, i) => {
      const scene = state.scenes.get(id);
      if (scene && scene.view.position !== POSITION_STEP * i) scene.map.set(SceneKey.position, POSITION_STEP * i);
    });
  }, Origin.planMove);
}

/**
 * Moves a season before another season or to the end. The result is that of
 * single steps from the old place to the new one: every season ranked
 * 1024 × its new index.
 */
export function moveSeason(doc: Y.Doc, seasonId: string, beforeId: string | null): void {
  const state = readWorkState(doc);
  const ids = (state.view.series?.seasons ?? []).map((s) => s.id);
  if (!ids.includes(seasonId)) fail(ModelMessage.seasonNotFound);
  if (beforeId !== null && !ids.includes(beforeId)) fail(ModelMessage.seasonNotFound);
  if (beforeId === seasonId) return;
  const moved = reinsert(ids, seasonId, beforeId);
  if (sameOrder(moved, ids)) return;
  doc.transact(() => writeRanks(state.work, moved), Origin.planMove);
}

/** Ranks every season of `order` as 1024 × its index (inside a transaction). */
export function writeRanks(work: Y.Map<unknown>, order: readonly string[]): void {
  order.forEach((id, i) => setIfChanged(work, seasonRankKey(id), POSITION_STEP * i));
}
