import type * as Y from 'yjs';
import { checkCapacity } from './capacity';
import { checkDetails, writeDetails } from './details';
import { ErrorCode, fail } from './errors';
import { chapterTitleKey, Limit, Origin, POSITION_STEP, SceneKey, WorkKey } from './layout';
import { readWorkState, type WorkState } from './read';
import { writeSeries } from './series';
import { isUuid } from '../base';
import { emptyRecord, isObject, isValidTitle } from './text';
import type { Outline, OutlineScene, Series, WorkDetails, WorkView } from './types';
import { setIfChanged } from './write';

/** Copies a series so that outlines never share records with a view. */
export function copySeries(series: Series): Series {
  const episodeSeasons = emptyRecord<string>();
  for (const chapter of Object.keys(series.episodeSeasons)) episodeSeasons[chapter] = series.episodeSeasons[chapter];
  return { kind: series.kind, seasons: series.seasons.map((s) => ({ id: s.id, title: s.title })), episodeSeasons };
}

/** The outline of a work view: its structure without texts or cards. */
export function toOutline(view: WorkView): Outline {
  const outline: Outline = { title: view.title, chapters: [...view.chapters], scenes: [] };
  if (view.details) outline.details = { ...view.details };
  if (view.series) outline.series = copySeries(view.series);
  const titles = Object.keys(view.chapterTitles);
  if (titles.length > 0) {
    const chapterTitles = emptyRecord<string>();
    for (const id of titles) chapterTitles[id] = view.chapterTitles[id];
    outline.chapterTitles = chapterTitles;
  }
  outline.scenes = view.scenes.map((s) => ({ id: s.id, chapter: s.chapter, title: s.title, trashed: s.trashed }));
  return outline;
}

/** An outline whose every part has been checked against a document. */
export interface CheckedOutline {
  readonly title: string;
  readonly details: WorkDetails;
  readonly chapters: readonly string[];
  readonly series: Series | undefined;
  readonly chapterTitles: Readonly<Record<string, string>>;
  readonly scenes: readonly OutlineScene[];
}

function checkSeries(value: unknown, listed: ReadonlySet<string>): Series {
  const bad: () => never = () => fail(ErrorCode.invalidSeries);
  if (!isObject(value) || (value.kind !== 'series' && value.kind !== 'mini-series')) bad();
  const seasons = value.seasons;
  if (!Array.isArray(seasons) || seasons.length > Limit.seasonsRead) bad();
  const ids = new Set<string>();
  const checked = (seasons as unknown[]).map((s) => {
    if (!isObject(s) || !isUuid(s.id) || ids.has(s.id) || !isValidTitle(s.title)) bad();
    const season = s as { id: string; title: string };
    ids.add(season.id);
    return { id: season.id, title: season.title };
  });
  const episodes = value.episodeSeasons;
  if (!isObject(episodes)) bad();
  const episodeSeasons = emptyRecord<string>();
  for (const chapter of Object.keys(episodes as object)) {
    const season = (episodes as Record<string, unknown>)[chapter];
    if (!listed.has(chapter) || typeof season !== 'string' || !ids.has(season)) bad();
    episodeSeasons[chapter] = season as string;
  }
  return { kind: value.kind as Series['kind'], seasons: checked, episodeSeasons };
}

/**
 * Checks an outline against the document read as `state`, in the order of
 * the outline restore: details, series, then the structure
 * (`MIRL_INVALID_OUTLINE`), then capacity for its chapter count.
 */
export function checkOutline(state: WorkState, outline: unknown): CheckedOutline {
  const o = isObject(outline) ? outline : {};
  const details = o.details === undefined ? {} : checkDetails(o.details);
  const chaptersValue = o.chapters;
  const listed = new Set<string>(Array.isArray(chaptersValue) ? chaptersValue.filter((c) => typeof c === 'string') : []);
  const series = o.series === undefined ? undefined : checkSeries(o.series, listed);

  const bad: () => never = () => fail(ErrorCode.invalidOutline);
  if (!isObject(outline)) bad();
  if (!Array.isArray(chaptersValue) || !Array.isArray(o.scenes)) bad();
  const chapters = chaptersValue as unknown[];
  const chapterTitles = emptyRecord<string>();
  if (o.chapterTitles !== undefined) {
    if (!isObject(o.chapterTitles)) bad();
    const given = o.chapterTitles as Record<string, unknown>;
    for (const id of Object.keys(given)) {
      const t = given[id];
      if (!listed.has(id) || !isValidTitle(t)) bad();
      chapterTitles[id] = t as string;
    }
  }
  if (typeof o.title !== 'string') bad();
  if (!state.sceneIdsUnique) bad();
  const sceneIds = new Set<string>();
  for (const s of o.scenes as unknown[]) {
    const id = isObject(s) ? s.id : undefined;
    if (typeof id !== 'string' || sceneIds.has(id) || !state.scenes.has(id)) bad();
    sceneIds.add(id as string);
  }
  // Chapter ids are opaque strings of at most 160 units.
  if (listed.size !== chapters.length || !chapters.every((c) => typeof c === 'string' && isValidTitle(c))) bad();
  const scenes = o.scenes as Record<string, unknown>[];
  if (scenes.length === 0) bad();
  const checkedScenes = scenes.map((s): OutlineScene => {
    if (typeof s.title !== 'string' || typeof s.chapter !== 'string' || typeof s.trashed !== 'boolean') bad();
    if (!s.trashed && !listed.has(s.chapter as string)) bad();
    return { id: s.id as string, chapter: s.chapter as string, title: s.title as string, trashed: s.trashed as boolean };
  });
  checkCapacity(state.view, { chapters: chapters.length, scenes: state.view.scenes.length });
  return {
    title: o.title as string,
    details,
    chapters: chapters as string[],
    series,
    chapterTitles,
    scenes: checkedScenes,
  };
}

/** Writes a checked outline (inside a transaction); scene texts and cards are left alone. */
export function writeOutline(state: WorkState, outline: CheckedOutline): void {
  const { work, chapterArray } = state;
  setIfChanged(work, WorkKey.title, outline.title);
  writeDetails(work, outline.details, true);
  if (work.has(WorkKey.chapterOrder)) work.delete(WorkKey.chapterOrder);
  const current = chapterArray.toArray();
  if (current.length !== outline.chapters.length || current.some((c, i) => c !== outline.chapters[i])) {
    chapterArray.delete(0, chapterArray.length);
    chapterArray.push([...outline.chapters]);
  }
  writeSeries(work, outline.series);
  for (const id of outline.chapters) {
    const key = chapterTitleKey(id);
    if (Object.hasOwn(outline.chapterTitles, id)) setIfChanged(work, key, outline.chapterTitles[id]);
    else if (work.has(key)) work.delete(key);
  }
  const kept = new Set<string>();
  outline.scenes.forEach((s, i) => {
    kept.add(s.id);
    const map = (state.scenes.get(s.id) as { map: Y.Map<unknown> }).map;
    setIfChanged(map, SceneKey.chapter, s.chapter);
    setIfChanged(map, SceneKey.title, s.title);
    setIfChanged(map, SceneKey.trashed, s.trashed);
    setIfChanged(map, SceneKey.position, POSITION_STEP * i);
  });
  for (const [id, entry] of state.scenes) if (!kept.has(id)) setIfChanged(entry.map, SceneKey.trashed, true);
}

/**
 * Replaces the structure of the work by an outline (outline restore): title,
 * details, chapters and their titles, series, and each scene's chapter,
 * title, trash state and position; scenes absent from the outline are
 * trashed. Origin "structure".
 */
export function applyOutline(doc: Y.Doc, outline: Outline): void {
  const state = readWorkState(doc);
  const checked = checkOutline(state, outline);
  doc.transact(() => writeOutline(state, checked), Origin.structure);
}
