import * as Y from 'yjs';
import { checkGrowth } from './capacity';
import { checkDetails, writeDetails } from './details';
import { ErrorCode, fail, ModelMessage } from './errors';
import { chapterIdFor, isChapterIdTaken } from './ids';
import { chapterTitleKey, DEFAULT_SCENE_TITLE, Origin, SceneKey, WorkKey, workMap } from './layout';
import { nextPosition, readWorkState, type WorkState } from './read';
import { newUuid } from '../base';
import { isValidTitle, normalizeTitle } from './text';
import type { WorkDetails } from './types';
import { pushChapter, pushScene, setIfChanged } from './write';

// Every operation reads the document once, runs all its checks, and only
// then opens its single transaction: a refused operation writes nothing.

function sceneTitleOrDefault(title: string): string {
  const t = normalizeTitle(typeof title === 'string' ? title : '');
  return t === '' ? DEFAULT_SCENE_TITLE : t;
}

function isDisplayedTitle(state: WorkState, title: string, except?: string): boolean {
  for (const [id, t] of state.displayed) if (t === title && id !== except) return true;
  return false;
}

// undefined: the first season of a series (none without a series or seasons);
// null: explicitly no season; a string: that season, which must exist.
function chapterSeason(state: WorkState, seasonId: string | null | undefined): string | null {
  if (seasonId === null) return null;
  const seasons = state.view.series?.seasons ?? [];
  if (seasonId === undefined) return seasons.length > 0 ? seasons[0].id : null;
  if (!seasons.some((s) => s.id === seasonId)) fail(ErrorCode.invalidSeason);
  return seasonId;
}

function checkNewChapterTitle(state: WorkState, title: string): string {
  const t = typeof title === 'string' ? title.trim() : '';
  if (!isValidTitle(t) || isDisplayedTitle(state, t)) fail(ModelMessage.uniqueChapterTitle);
  return t;
}

/**
 * Adds a scene at the end of a listed chapter, titled with the trimmed title
 * ("Nouvelle scène" when empty). Origin "structure". Returns the scene id.
 */
export function addScene(doc: Y.Doc, chapterId: string, title: string): string {
  const state = readWorkState(doc);
  if (!state.listed.has(chapterId)) fail(ModelMessage.chapterNotFound);
  checkGrowth(state.view, 0, 1);
  const id = newUuid();
  const scene = { id, chapter: chapterId, title: sceneTitleOrDefault(title), position: nextPosition(state.view) };
  doc.transact(() => pushScene(state.sceneArray, scene), Origin.structure);
  return id;
}

/**
 * Adds a chapter with a unique displayed title. `seasonId` undefined puts it
 * in the first season of a series, null in no season. Origin "structure".
 * Returns the chapter id.
 */
export function addChapter(doc: Y.Doc, title: string, seasonId?: string | null): string {
  const state = readWorkState(doc);
  const t = checkNewChapterTitle(state, title);
  const season = chapterSeason(state, seasonId);
  checkGrowth(state.view, 1, 0);
  const id = chapterIdFor(t, (c) => isChapterIdTaken(state, c));
  doc.transact(() => pushChapter(state.work, state.chapterArray, id, t, season), Origin.structure);
  return id;
}

/**
 * Starts writing again when every scene is trashed: a scene in the first
 * chapter, or, without any chapter, a chapter titled `chapterLabel` + " I"
 * and a scene in it, in one transaction. Origin "structure". Returns the scene id.
 */
export function startScene(doc: Y.Doc, chapterLabel: string, sceneTitle: string): string {
  if (typeof sceneTitle !== 'string' || sceneTitle.trim() === '') fail(ModelMessage.chooseSceneTitle);
  const state = readWorkState(doc);
  if (state.view.chapters.length > 0) return addScene(doc, state.view.chapters[0], sceneTitle);
  const chapterTitle = checkNewChapterTitle(state, `${chapterLabel} I`);
  const season = chapterSeason(state, undefined);
  checkGrowth(state.view, 1, 1);
  const chapterId = chapterIdFor(chapterTitle, (c) => isChapterIdTaken(state, c));
  const id = newUuid();
  doc.transact(() => {
    pushChapter(state.work, state.chapterArray, chapterId, chapterTitle, season);
    pushScene(state.sceneArray, {
      id,
      chapter: chapterId,
      title: sceneTitleOrDefault(sceneTitle),
      position: nextPosition(state.view),
    });
  }, Origin.structure);
  return id;
}

/**
 * Renames a listed chapter; the trimmed title must differ from every other
 * chapter's displayed title. Origin "structure".
 */
export function renameChapter(doc: Y.Doc, chapterId: string, title: string): void {
  const state = readWorkState(doc);
  if (!state.listed.has(chapterId)) fail(ModelMessage.chapterNotFound);
  const t = typeof title === 'string' ? title.trim() : '';
  if (!isValidTitle(t) || isDisplayedTitle(state, t, chapterId)) fail(ModelMessage.uniqueChapterTitle);
  if (state.displayed.get(chapterId) === t) return;
  // Written even when the title equals the id: a stored title wins over a
  // shared one that reading would otherwise suffix.
  doc.transact(() => state.work.set(chapterTitleKey(chapterId), t), Origin.structure);
}

// Renaming does not need the work to read: a scene of a document that does
// not read is still found by walking the list. A work that reads gives its
// first scene of that id from the kept state at once.
function findScene(doc: Y.Doc, sceneId: string): Y.Map<unknown> | undefined {
  let state: WorkState | null = null;
  try {
    state = readWorkState(doc);
  } catch {
    state = null;
  }
  if (state) return state.scenes.get(sceneId)?.map;
  const scenes = workMap(doc).get(WorkKey.scenes);
  if (!(scenes instanceof Y.Array)) return undefined;
  for (const item of scenes) {
    if (item instanceof Y.Map && item.get(SceneKey.id) === sceneId) return item;
  }
  return undefined;
}

/**
 * Renames a scene (trimmed, at most 160 units); a blank title changes
 * nothing. Written with the null origin, like text edits, so that the
 * editor's undo covers it.
 */
export function renameScene(doc: Y.Doc, sceneId: string, title: string): void {
  if (typeof title !== 'string' || title.trim() === '') return;
  const scene = findScene(doc, sceneId);
  if (!scene) fail(ModelMessage.sceneNotFound);
  const t = normalizeTitle(title);
  if (scene.get(SceneKey.title) !== t) doc.transact(() => scene.set(SceneKey.title, t), null);
}

/** Renames the work (trimmed, at most 160 units); a blank title changes nothing. Null origin. */
export function renameWork(doc: Y.Doc, title: string): void {
  if (typeof title !== 'string' || title.trim() === '') return;
  const work = workMap(doc);
  const t = normalizeTitle(title);
  if (work.get(WorkKey.title) !== t) doc.transact(() => work.set(WorkKey.title, t), null);
}

/**
 * Writes the given details fields that differ from the stored ones; fields
 * not given are left alone. `MIRL_INVALID_WORK_DETAILS` for a bad value or
 * any other key. Origin "details".
 */
export function setDetails(doc: Y.Doc, details: WorkDetails): void {
  const checked = checkDetails(details);
  const work = workMap(doc);
  doc.transact(() => writeDetails(work, checked, false), Origin.details);
}

/**
 * Moves a scene to the trash or back. The last active scene cannot be
 * trashed; restoring a scene whose chapter is no longer listed lists that
 * chapter again at the end. Origin "structure".
 */
export function setSceneTrashed(doc: Y.Doc, sceneId: string, trashed: boolean): void {
  const state = readWorkState(doc);
  const entry = state.scenes.get(sceneId);
  if (!entry) fail(ModelMessage.sceneNotFound);
  const scene = entry.view;
  if (trashed === true) {
    if (scene.trashed) return;
    let active = 0;
    for (const s of state.view.scenes) if (!s.trashed && ++active >= 2) break;
    if (active < 2) fail(ModelMessage.keepActiveScene);
    doc.transact(() => entry.map.set(SceneKey.trashed, true), Origin.structure);
    return;
  }
  if (!scene.trashed) return;
  const relist = !state.listed.has(scene.chapter);
  if (relist) checkGrowth(state.view, 1, 0);
  doc.transact(() => {
    if (relist) state.chapterArray.push([scene.chapter]);
    setIfChanged(entry.map, SceneKey.trashed, false);
  }, Origin.structure);
}
