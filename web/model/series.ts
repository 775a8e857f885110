import type * as Y from 'yjs';
import { ErrorCode, fail } from './errors';
import {
  episodeSeasonKey,
  KeyPrefix,
  Limit,
  Origin,
  POSITION_STEP,
  seasonRankKey,
  seasonTitleKey,
  WorkKey,
} from './layout';
import { writeRanks } from './moves';
import { readSeries, readWorkState, type WorkState } from './read';
import { newUuid } from '../base';
import { isValidTitle } from './text';
import type { Series, StructureKind } from './types';
import { setIfChanged } from './write';

const STRUCTURE_KINDS: readonly StructureKind[] = ['chapters', 'series', 'mini-series'];

function requireSeries(state: WorkState): Series {
  const series = state.view.series;
  if (!series) fail(ErrorCode.notSeries);
  return series;
}

/**
 * Swaps a season with its neighbour (`direction` −1 or +1) and ranks every
 * season 1024 × its new index; at either end nothing happens. Origin "structure".
 */
export function stepSeason(doc: Y.Doc, seasonId: string, direction: number): void {
  if (direction !== -1 && direction !== 1) fail(ErrorCode.invalidSeason);
  const state = readWorkState(doc);
  const ids = (state.view.series?.seasons ?? []).map((s) => s.id);
  const from = ids.indexOf(seasonId);
  if (from < 0) fail(ErrorCode.invalidSeason);
  const to = from + direction;
  if (to < 0 || to >= ids.length) return;
  [ids[from], ids[to]] = [ids[to], ids[from]];
  doc.transact(() => writeRanks(state.work, ids), Origin.structure);
}

/** Assigns a listed chapter to an existing season of the series. Origin "structure". */
export function setEpisodeSeason(doc: Y.Doc, chapterId: string, seasonId: string): void {
  const state = readWorkState(doc);
  const series = requireSeries(state);
  if (!state.listed.has(chapterId) || !series.seasons.some((s) => s.id === seasonId)) fail(ErrorCode.invalidEpisode);
  doc.transact(() => setIfChanged(state.work, episodeSeasonKey(chapterId), seasonId), Origin.structure);
}

/**
 * Adds a season after the others (rank = highest rank + 1024, 0 for the
 * first); its trimmed title must be unique among the season titles, and a
 * series holds at most 250 created seasons. Origin "structure". Returns the id.
 */
export function addSeason(doc: Y.Doc, title: string): string {
  const state = readWorkState(doc);
  const series = requireSeries(state);
  const t = typeof title === 'string' ? title.trim() : '';
  if (
    !isValidTitle(t) ||
    series.seasons.some((s) => s.title === t) ||
    series.seasons.length >= Limit.seasonsCreated
  ) {
    fail(ErrorCode.invalidSeason);
  }
  let rank = -POSITION_STEP;
  for (const r of state.seasonRanks.values()) if (r > rank) rank = r;
  const id = newUuid();
  doc.transact(() => {
    state.work.set(seasonTitleKey(id), t);
    state.work.set(seasonRankKey(id), rank + POSITION_STEP);
  }, Origin.structure);
  return id;
}

/** Renames a season; the trimmed title must be unique among the other seasons. Origin "structure". */
export function renameSeason(doc: Y.Doc, seasonId: string, title: string): void {
  const state = readWorkState(doc);
  const series = requireSeries(state);
  const season = series.seasons.find((s) => s.id === seasonId);
  const t = typeof title === 'string' ? title.trim() : '';
  if (!season || !isValidTitle(t) || series.seasons.some((s) => s.id !== seasonId && s.title === t)) {
    fail(ErrorCode.invalidSeason);
  }
  if (season.title === t && state.work.get(seasonTitleKey(seasonId)) === t) return;
  doc.transact(() => state.work.set(seasonTitleKey(seasonId), t), Origin.structure);
}

function hasSeasonKeys(work: Y.Map<unknown>): boolean {
  for (const key of work.keys()) if (key.startsWith(KeyPrefix.seasonTitle)) return true;
  return false;
}

/**
 * Chooses a plain work ("chapters") or a series kind. A first switch to a
 * series creates one season titled `firstSeasonTitle` holding every listed
 * chapter. Going back to "chapters" keeps the seasons dormant; a series kind
 * chosen again shows them as they were. Origin "structure".
 */
export function setSeriesKind(doc: Y.Doc, kind: StructureKind, firstSeasonTitle: string): void {
  if (!STRUCTURE_KINDS.includes(kind)) fail(ErrorCode.invalidSeries);
  const state = readWorkState(doc);
  const { work } = state;
  let first: { id: string; title: string } | undefined;
  if (kind !== 'chapters') {
    if (!hasSeasonKeys(work)) {
      const t = typeof firstSeasonTitle === 'string' ? firstSeasonTitle.trim() : '';
      if (!isValidTitle(t)) fail(ErrorCode.invalidSeries);
      first = { id: newUuid(), title: t };
    } else {
      // Dormant seasons come back as they are: refuse here rather than leave
      // a work that no longer reads.
      readSeries(work, kind, state.view.chapters);
    }
  }
  const current = work.has(WorkKey.seriesKind) ? work.get(WorkKey.seriesKind) : 'chapters';
  if (current === kind && !first) return;
  doc.transact(() => {
    if (first) {
      work.set(seasonTitleKey(first.id), first.title);
      work.set(seasonRankKey(first.id), 0);
      for (const chapter of state.view.chapters) work.set(episodeSeasonKey(chapter), first.id);
    }
    work.set(WorkKey.seriesKind, kind);
  }, Origin.structure);
}

/**
 * The series rewrite (inside a transaction): `series-kind` from `series`
 * ("chapters" without one, or with `dormant`), every season and episode key
 * replaced by those of `series`, seasons ranked 1024 × index. Only keys that
 * change are written.
 */
export function writeSeries(work: Y.Map<unknown>, series: Series | undefined, dormant = false): void {
  const wanted = new Map<string, unknown>();
  if (series) {
    series.seasons.forEach((s, i) => {
      wanted.set(seasonTitleKey(s.id), s.title);
      wanted.set(seasonRankKey(s.id), POSITION_STEP * i);
    });
    for (const chapter of Object.keys(series.episodeSeasons)) {
      wanted.set(episodeSeasonKey(chapter), series.episodeSeasons[chapter]);
    }
  }
  const stale: string[] = [];
  for (const key of work.keys()) {
    if (
      (key.startsWith(KeyPrefix.seasonTitle) ||
        key.startsWith(KeyPrefix.seasonRank) ||
        key.startsWith(KeyPrefix.episodeSeason)) &&
      !wanted.has(key)
    ) {
      stale.push(key);
    }
  }
  for (const key of stale) work.delete(key);
  for (const [key, value] of wanted) setIfChanged(work, key, value);
  setIfChanged(work, WorkKey.seriesKind, series && !dormant ? series.kind : 'chapters');
}
