import * as Y from 'yjs';
import { readDetails } from './details';
import { ErrorCode, fail, ModelMessage } from './errors';
import {
  chapterTitleKey,
  episodeSeasonKey,
  FORMAT_VERSION,
  KeyPrefix,
  Limit,
  POSITION_STEP,
  ReferenceKey,
  referencesMap,
  SceneKey,
  seasonRankKey,
  WorkKey,
  workMap,
} from './layout';
import { isUuid } from '../base';
import { compareUnits, disambiguate, emptyRecord, isValidTitle } from './text';
import type { ReferenceKind, ReferenceView, SceneView, Series, SeriesKind, WorkView } from './types';

/** The three kinds of reference cards. */
export const REFERENCE_KINDS: readonly ReferenceKind[] = ['character', 'place', 'note'];

/** Separator between a season title and a chapter title: an em dash between spaces. */
export const SEASON_SEPARATOR = ' — ';

/** A scene as read, with the map it came from. */
export interface SceneEntry {
  readonly view: SceneView;
  readonly map: Y.Map<unknown>;
}

/** Series as read, with the stored ranks operations need. */
export interface SeriesInfo {
  readonly series: Series;
  readonly ranks: ReadonlyMap<string, number>;
}

/**
 * Everything the operations need from one read of a document: the view and
 * the shared types behind it. Internal to the model.
 */
export interface WorkState {
  readonly doc: Y.Doc;
  readonly work: Y.Map<unknown>;
  readonly chapterArray: Y.Array<unknown>;
  readonly sceneArray: Y.Array<unknown>;
  readonly view: WorkView;
  /** Listed chapter ids. */
  readonly listed: ReadonlySet<string>;
  /** Displayed title (no season prefix) of each listed chapter. */
  readonly displayed: ReadonlyMap<string, string>;
  /** Scenes by id (first occurrence when a foreign document repeats one). */
  readonly scenes: ReadonlyMap<string, SceneEntry>;
  /** Every chapter id named by a scene, trashed ones included, with how many scenes name it. */
  readonly sceneChapters: ReadonlyMap<string, number>;
  /** False when two scenes of the document share an id. */
  readonly sceneIdsUnique: boolean;
  /** Season ranks as stored (absent reads as 0); empty without a series. */
  readonly seasonRanks: ReadonlyMap<string, number>;
}

/** Reads `series-kind`: undefined for a plain work. */
export function readSeriesKind(work: Y.Map<unknown>): SeriesKind | undefined {
  if (!work.has(WorkKey.seriesKind)) return undefined;
  const kind = work.get(WorkKey.seriesKind);
  if (kind === 'chapters') return undefined;
  if (kind === 'series' || kind === 'mini-series') return kind;
  return fail(ErrorCode.invalidSeries);
}

/**
 * Reads the seasons of the document as a series of `kind`, and the season of
 * each of `chapters`. Used for reading and to check dormant seasons before a
 * series is switched on again.
 */
export function readSeries(work: Y.Map<unknown>, kind: SeriesKind, chapters: readonly string[]): SeriesInfo {
  const found: { id: string; title: string; rank: number }[] = [];
  for (const key of work.keys()) {
    if (!key.startsWith(KeyPrefix.seasonTitle)) continue;
    const id = key.slice(KeyPrefix.seasonTitle.length);
    const title = work.get(key);
    const rankKey = seasonRankKey(id);
    const rank = work.has(rankKey) ? work.get(rankKey) : 0;
    if (!isUuid(id) || !isValidTitle(title) || typeof rank !== 'number' || !Number.isFinite(rank)) {
      fail(ErrorCode.invalidSeries);
    }
    found.push({ id, title, rank });
    if (found.length > Limit.seasonsRead) fail(ErrorCode.invalidSeries);
  }
  found.sort((a, b) => a.rank - b.rank || compareUnits(a.id, b.id));
  const titles = disambiguate(found.map((s) => ({ key: s.id, title: s.title })));
  const ranks = new Map<string, number>();
  const seasons = found.map((s) => {
    ranks.set(s.id, s.rank);
    return { id: s.id, title: titles.get(s.id) as string };
  });
  const episodeSeasons = emptyRecord<string>();
  for (const chapter of chapters) {
    const key = episodeSeasonKey(chapter);
    if (!work.has(key)) continue;
    const season = work.get(key);
    if (typeof season !== 'string') fail(ErrorCode.invalidSeries);
    if (ranks.has(season)) episodeSeasons[chapter] = season;
  }
  return { series: { kind, seasons, episodeSeasons }, ranks };
}

/** Listed chapters in order: repeats dropped, then `chapterOrder` applied. */
function readChapterOrder(work: Y.Map<unknown>, chapterArray: Y.Array<unknown>): { order: string[]; listed: Set<string> } {
  const listed = new Set<string>();
  const unique: string[] = [];
  for (const id of chapterArray.toArray()) {
    if (typeof id !== 'string') fail(ModelMessage.invalidStructure);
    if (!listed.has(id)) {
      listed.add(id);
      unique.push(id);
    }
  }
  if (!work.has(WorkKey.chapterOrder)) return { order: unique, listed };
  const stored = work.get(WorkKey.chapterOrder);
  if (!Array.isArray(stored)) fail(ErrorCode.invalidChapterOrder);
  const seen = new Set<string>();
  for (const id of stored) {
    if (!isValidTitle(id) || seen.has(id)) fail(ErrorCode.invalidChapterOrder);
    seen.add(id);
  }
  // Entries that are no longer chapters are skipped; chapters the order does
  // not know (added concurrently) follow the ordered ones.
  const order = (stored as string[]).filter((id) => listed.has(id));
  const placed = new Set(order);
  for (const id of unique) if (!placed.has(id)) order.push(id);
  return { order, listed };
}

// The 500-card limit binds creation only: concurrent creations on two devices
// may merge above it, and the work must still read.
/** Reads every card (step 7), sorted by id. */
export function readReferences(doc: Y.Doc): ReferenceView[] {
  const cards: ReferenceView[] = [];
  for (const [id, card] of referencesMap(doc).entries()) {
    if (!isUuid(id) || !(card instanceof Y.Map)) fail(ErrorCode.invalidReference);
    const kind = card.get(ReferenceKey.kind);
    const title = card.get(ReferenceKey.title);
    const text = card.get(ReferenceKey.text);
    const archived = card.get(ReferenceKey.archived);
    if (
      !REFERENCE_KINDS.includes(kind as ReferenceKind) ||
      !isValidTitle(title) ||
      !(text instanceof Y.Text) ||
      typeof archived !== 'boolean'
    ) {
      fail(ErrorCode.invalidReference);
    }
    cards.push({ id, kind: kind as ReferenceKind, title, text, archived });
  }
  return cards.sort((a, b) => compareUnits(a.id, b.id));
}

/**
 * What the `work` map and its chapter list give the view (steps 1 to 6 of reading): everything
 * but the cards and the scenes. Internal to the model.
 */
export interface WorkPart {
  readonly work: Y.Map<unknown>;
  readonly chapterArray: Y.Array<unknown>;
  readonly sceneArray: Y.Array<unknown>;
  readonly title: string;
  readonly details: WorkView['details'];
  readonly series: Series | undefined;
  /** Listed chapters in work order (regrouped by season for a series). */
  readonly chapters: string[];
  readonly chapterTitles: Record<string, string>;
  readonly listed: ReadonlySet<string>;
  readonly displayed: ReadonlyMap<string, string>;
  /** Each listed chapter's title as scenes show it, season prefix included. */
  readonly labels: ReadonlyMap<string, string>;
  readonly seasonRanks: ReadonlyMap<string, number>;
}

/** Reads steps 1 to 6: details, format and shapes, chapter order, chapter titles, series. */
export function readWorkPart(doc: Y.Doc): WorkPart {
  const work = workMap(doc);
  // 1. Details.
  const details = readDetails(work);
  // 2. Format and shapes.
  if (work.get(WorkKey.version) !== FORMAT_VERSION) fail(ModelMessage.unsupportedFormat);
  const chapterArray = work.get(WorkKey.chapters);
  const sceneArray = work.get(WorkKey.scenes);
  const title = work.get(WorkKey.title);
  if (!(chapterArray instanceof Y.Array) || !(sceneArray instanceof Y.Array) || typeof title !== 'string') {
    fail(ModelMessage.invalidStructure);
  }
  // 3. Chapter order.
  const { order, listed } = readChapterOrder(work, chapterArray);
  // 4. Displayed chapter titles.
  const stored = order.map((id) => {
    const key = chapterTitleKey(id);
    if (!work.has(key)) return { key: id, title: id };
    const t = work.get(key);
    if (!isValidTitle(t)) fail(ErrorCode.invalidChapterTitle);
    return { key: id, title: t };
  });
  const displayed = disambiguate(stored);
  const chapterTitles = emptyRecord<string>();
  for (const [id, t] of displayed) if (t !== id) chapterTitles[id] = t;
  // 5. Series.
  const kind = readSeriesKind(work);
  const info = kind ? readSeries(work, kind, order) : undefined;
  const series = info?.series;
  // 6. Regroup by season.
  let chapters = order;
  const prefixed = new Map<string, string>();
  if (series) {
    const bySeason = new Map<string, string[]>(series.seasons.map((s) => [s.id, []]));
    const unassigned: string[] = [];
    for (const id of order) {
      const season = series.episodeSeasons[id];
      (season === undefined ? unassigned : (bySeason.get(season) as string[])).push(id);
    }
    chapters = [...[...bySeason.values()].flat(), ...unassigned];
    const seasonTitles = new Map(series.seasons.map((s) => [s.id, s.title]));
    for (const id of order) {
      const season = series.episodeSeasons[id];
      const t = displayed.get(id) as string;
      prefixed.set(id, season === undefined ? t : seasonTitles.get(season) + SEASON_SEPARATOR + t);
    }
  }
  return {
    work,
    chapterArray,
    sceneArray,
    title,
    details,
    series,
    chapters,
    chapterTitles,
    listed,
    displayed,
    labels: series ? prefixed : displayed,
    seasonRanks: info?.ranks ?? new Map(),
  };
}

/** A scene map's fields as stored, read once; `error` says why it cannot be shown. */
export interface SceneRecord {
  readonly map: Y.Map<unknown> | null;
  readonly id: string;
  readonly chapter: string;
  readonly title: string;
  readonly text: Y.Text;
  readonly trashed: boolean;
  /** The stored position, or undefined when the scene sorts by its index. */
  readonly position: number | undefined;
  readonly error?: string;
}

/** Reads one entry of `scenes` (step 8), without failing: an unreadable entry carries its error. */
export function readSceneRecord(item: unknown): SceneRecord {
  if (!(item instanceof Y.Map)) return { map: null, error: ModelMessage.invalidStructure } as SceneRecord;
  const id = item.get(SceneKey.id);
  const chapter = item.get(SceneKey.chapter);
  const title = item.get(SceneKey.title);
  const text = item.get(SceneKey.text);
  if (typeof id !== 'string' || typeof chapter !== 'string' || typeof title !== 'string') {
    return { map: item, error: ModelMessage.invalidStructure } as SceneRecord;
  }
  if (!(text instanceof Y.Text)) return { map: item, error: ModelMessage.invalidSceneText } as SceneRecord;
  const stored = item.get(SceneKey.position);
  const position = typeof stored === 'number' && Number.isFinite(stored) ? stored : undefined;
  return { map: item, id, chapter, title, text, trashed: item.get(SceneKey.trashed) === true, position };
}

/** The scene view of a readable record at index `i` of `scenes`. */
export function sceneViewOf(record: SceneRecord, i: number, part: WorkPart): SceneView {
  return {
    id: record.id,
    chapter: record.chapter,
    chapterTitle: sceneChapterTitle(part, record.chapter),
    title: record.title,
    text: record.text,
    trashed: record.trashed,
    position: record.position ?? POSITION_STEP * i,
  };
}

/** The chapter title a scene of `chapter` shows. */
export function sceneChapterTitle(part: WorkPart, chapter: string): string {
  return part.labels.get(chapter) ?? unlistedChapterTitle(part.work, chapter);
}

/** The order of the work view's scenes: by position, ties by id in code-unit order. */
export function bySceneOrder(a: SceneView, b: SceneView): number {
  return a.position - b.position || compareUnits(a.id, b.id);
}

/** Puts the work view together from its parts. */
export function assembleView(part: WorkPart, references: ReferenceView[], scenes: SceneView[]): WorkView {
  const view: WorkView = { title: part.title, references, chapters: part.chapters, chapterTitles: part.chapterTitles, scenes };
  if (part.details) view.details = part.details;
  if (part.series) view.series = part.series;
  return view;
}

/** Reads a document in full, once, for the view and for the operations' checks. */
export function readWorkStateFully(doc: Y.Doc): WorkState {
  const part = readWorkPart(doc);
  // 7. Cards.
  const references = readReferences(doc);
  // 8. Scenes.
  const scenes = new Map<string, SceneEntry>();
  const sceneChapters = new Map<string, number>();
  const views: SceneView[] = [];
  let sceneIdsUnique = true;
  const items = part.sceneArray.toArray();
  for (let i = 0; i < items.length; i++) {
    const record = readSceneRecord(items[i]);
    if (record.error !== undefined) fail(record.error);
    const view = sceneViewOf(record, i, part);
    views.push(view);
    sceneChapters.set(record.chapter, (sceneChapters.get(record.chapter) ?? 0) + 1);
    if (scenes.has(record.id)) sceneIdsUnique = false;
    else scenes.set(record.id, { view, map: record.map as Y.Map<unknown> });
  }
  views.sort(bySceneOrder);
  return stateOf(doc, part, assembleView(part, references, views), scenes, sceneChapters, sceneIdsUnique);
}

/** The operations' state from a view and the indexes behind it. */
export function stateOf(
  doc: Y.Doc,
  part: WorkPart,
  view: WorkView,
  scenes: ReadonlyMap<string, SceneEntry>,
  sceneChapters: ReadonlyMap<string, number>,
  sceneIdsUnique: boolean,
): WorkState {
  return {
    doc,
    work: part.work,
    chapterArray: part.chapterArray,
    sceneArray: part.sceneArray,
    view,
    listed: part.listed,
    displayed: part.displayed,
    scenes,
    sceneChapters,
    sceneIdsUnique,
    seasonRanks: part.seasonRanks,
  };
}

// A trashed scene may name a chapter that is no longer listed: show the
// title it had, without failing on it.
function unlistedChapterTitle(work: Y.Map<unknown>, chapter: string): string {
  const t = work.get(chapterTitleKey(chapter));
  return isValidTitle(t) ? t : chapter;
}
