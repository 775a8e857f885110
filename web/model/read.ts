import * as Y from 'yjs';
import { fail, ErrorCode } from './errors';
import { POSITION_STEP, SceneKey, WorkKey, workMap } from './layout';
import { isUuid } from '../base';
import { readWorkState } from './state-cache';
import { SEASON_SEPARATOR } from './read-steps';
import type { WorkView } from './types';

export { readWorkState } from './state-cache';
export {
  readSeries,
  readSeriesKind,
  REFERENCE_KINDS,
  SEASON_SEPARATOR,
  type SceneEntry,
  type SeriesInfo,
  type WorkState,
} from './read-steps';

/**
 * Reads the work view of a document; the only way the rest of the system
 * reads a work. Fails with "Unsupported manuscript format.", "Invalid
 * manuscript structure.", "Invalid scene text." or a `MIRL_INVALID_*` code.
 */
export function readWorkView(doc: Y.Doc): WorkView {
  return readWorkState(doc).view;
}

/**
 * The work's identity: its `id`, or for a document without one the id of the
 * first entry of `scenes`; `MIRL_WORK_IDENTITY_MISSING` when that is not a UUID.
 */
export function workIdentity(doc: Y.Doc): string {
  const work = workMap(doc);
  if (work.has(WorkKey.id)) {
    const id = work.get(WorkKey.id);
    return isUuid(id) ? id : fail(ErrorCode.identityMissing);
  }
  const scenes = work.get(WorkKey.scenes);
  const first = scenes instanceof Y.Array && scenes.length > 0 ? scenes.get(0) : undefined;
  const id = first instanceof Y.Map ? first.get(SceneKey.id) : undefined;
  return isUuid(id) ? id : fail(ErrorCode.identityMissing);
}

/** The displayed title of a listed chapter of the view (no season prefix). */
export function chapterDisplayTitle(view: WorkView, chapterId: string): string {
  return Object.hasOwn(view.chapterTitles, chapterId) ? view.chapterTitles[chapterId] : chapterId;
}

/**
 * The displayed title of a listed chapter with its season prefix, as scenes,
 * the manuscript and the Markdown form show it.
 */
export function chapterLabel(view: WorkView, chapterId: string): string {
  const title = chapterDisplayTitle(view, chapterId);
  const series = view.series;
  if (!series || !Object.hasOwn(series.episodeSeasons, chapterId)) return title;
  const season = series.seasons.find((s) => s.id === series.episodeSeasons[chapterId]);
  return season ? season.title + SEASON_SEPARATOR + title : title;
}

/** The next free scene position: the largest position plus 1024 (0 for the first scene). */
export function nextPosition(view: WorkView): number {
  let max = -POSITION_STEP;
  for (const s of view.scenes) if (s.position > max) max = s.position;
  return max + POSITION_STEP;
}
