import * as Y from 'yjs';
import type { Language } from '../base';
import {
  chapterTitleKey,
  checkDetails,
  cutUnits,
  episodeSeasonKey,
  FORMAT_VERSION,
  isUuid,
  isValidTitle,
  KeyPrefix,
  Limit,
  newUuid,
  Origin,
  POSITION_STEP,
  readWorkView,
  REFERENCE_KINDS,
  ReferenceKey,
  referencesMap,
  SceneKey,
  seasonRankKey,
  setDetails,
  toSnapshot,
  WorkKey,
  workMap,
  writeSeries,
  type ReferenceKind,
  type Series,
  type SnapshotReference,
  type SnapshotScene,
  type WorkDetails,
} from '../model';
import { encodeNewWork } from './encoding';
import { LibraryCode } from './errors';

const INVALID = LibraryCode.invalidFork;

/** Suffix of a proposed separate-copy title, per interface language. */
export const FORK_SUFFIX: Readonly<Record<Language, string>> = { fr: ' — copie séparée', en: ' — separate copy' };

function withSuffix(title: string, suffix: string): string {
  return cutUnits(title, Limit.title - suffix.length).trimEnd() + suffix;
}

/**
 * The title proposed for a separate copy: the work's title cut to leave room for the suffix
 * (never half a surrogate pair, trailing white space dropped), then the suffix; " (2)" joins the
 * suffix when that would give the current title back.
 */
export function proposedForkTitle(title: string, language: Language): string {
  const suffix = FORK_SUFFIX[language];
  const proposed = withSuffix(title, suffix);
  return proposed === title ? withSuffix(title, suffix + ' (2)') : proposed;
}

/** Everything a separate copy carries, as read from the source. */
interface CopyPlan {
  readonly title: string;
  readonly details?: WorkDetails;
  readonly listed: readonly string[];
  /** Displayed title of every chapter, listed or only named by a scene. */
  readonly titles: ReadonlyMap<string, string>;
  readonly series?: Series;
  readonly dormant?: Series;
  readonly scenes: readonly SnapshotScene[];
  readonly references: readonly SnapshotReference[];
}

const invalid = (): never => {
  throw new Error(INVALID);
};

// Season keys of a work that is not a series: kept along so that choosing a series again in the
// copy brings the same seasons back, as it would have in the original.
function readDormantSeries(work: Y.Map<unknown>, chapters: Iterable<string>): Series | undefined {
  const found: { id: string; title: string; rank: number }[] = [];
  for (const key of work.keys()) {
    if (!key.startsWith(KeyPrefix.seasonTitle)) continue;
    const id = key.slice(KeyPrefix.seasonTitle.length);
    const title = work.get(key);
    const rank = work.has(seasonRankKey(id)) ? work.get(seasonRankKey(id)) : 0;
    if (!isUuid(id) || !isValidTitle(title) || typeof rank !== 'number' || !Number.isFinite(rank)) invalid();
    found.push({ id, title: title as string, rank: rank as number });
  }
  if (found.length === 0) return undefined;
  found.sort((a, b) => a.rank - b.rank || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const known = new Set(found.map((s) => s.id));
  const episodeSeasons: Record<string, string> = Object.create(null);
  for (const chapter of chapters) {
    const season = work.get(episodeSeasonKey(chapter));
    if (typeof season === 'string' && known.has(season)) episodeSeasons[chapter] = season;
  }
  return { kind: 'series', seasons: found.map(({ id, title }) => ({ id, title })), episodeSeasons };
}

function readPlan(source: Y.Doc, title: string): CopyPlan {
  const view = readWorkView(source);
  const snapshot = toSnapshot(view);
  const work = workMap(source);
  const titles = new Map<string, string>();
  for (const id of snapshot.chapters) {
    titles.set(id, snapshot.chapterTitles && Object.hasOwn(snapshot.chapterTitles, id) ? snapshot.chapterTitles[id] : id);
  }
  // A chapter named only by trashed scenes is not in the outline; its title lives in its key.
  for (const scene of snapshot.scenes) {
    if (titles.has(scene.chapter)) continue;
    const stored = work.get(chapterTitleKey(scene.chapter));
    const t = stored === undefined ? scene.chapter : stored;
    if (!isValidTitle(t)) invalid();
    titles.set(scene.chapter, t as string);
  }
  const dormant = snapshot.series ? undefined : readDormantSeries(work, titles.keys());
  return {
    title,
    details: snapshot.details,
    listed: snapshot.chapters,
    titles,
    series: snapshot.series,
    dormant,
    scenes: snapshot.scenes,
    references: snapshot.references ?? [],
  };
}

function checkSeries(series: Series, chapters: ReadonlyMap<string, string>): void {
  const ids = new Set<string>();
  for (const season of series.seasons) {
    if (!isUuid(season.id) || ids.has(season.id) || !isValidTitle(season.title)) invalid();
    ids.add(season.id);
  }
  for (const chapter of Object.keys(series.episodeSeasons)) {
    if (!chapters.has(chapter) || !ids.has(series.episodeSeasons[chapter])) invalid();
  }
}

function checkPlan(plan: CopyPlan): void {
  if (!isValidTitle(plan.title)) invalid();
  if (plan.titles.size > Limit.chapters) invalid();
  for (const [id, t] of plan.titles) if (!isValidTitle(id) || !isValidTitle(t)) invalid();
  if (new Set(plan.listed).size !== plan.listed.length) invalid();
  if (plan.scenes.length < 1 || plan.scenes.length > Limit.scenes) invalid();
  if (plan.details !== undefined) {
    try {
      checkDetails(plan.details);
    } catch {
      invalid();
    }
  }
  if (plan.series && plan.dormant) invalid();
  if (plan.series) checkSeries(plan.series, plan.titles);
  if (plan.dormant) checkSeries(plan.dormant, plan.titles);
  const listed = new Set(plan.listed);
  const sceneIds = new Set<string>();
  for (const s of plan.scenes) {
    if (
      !isUuid(s.id) ||
      sceneIds.has(s.id) ||
      !plan.titles.has(s.chapter) ||
      !isValidTitle(s.title) ||
      typeof s.text !== 'string' ||
      typeof s.trashed !== 'boolean' ||
      (!s.trashed && !listed.has(s.chapter))
    ) {
      invalid();
    }
    sceneIds.add(s.id);
  }
  if (plan.references.length > Limit.references) invalid();
  const cardIds = new Set<string>();
  for (const r of plan.references) {
    if (
      !isUuid(r.id) ||
      cardIds.has(r.id) ||
      !REFERENCE_KINDS.includes(r.kind as ReferenceKind) ||
      !isValidTitle(r.title) ||
      typeof r.text !== 'string' ||
      typeof r.archived !== 'boolean'
    ) {
      invalid();
    }
    cardIds.add(r.id);
  }
}

function mappedSeries(series: Series, chapterIds: ReadonlyMap<string, string>): Series {
  const seasonIds = new Map(series.seasons.map((s) => [s.id, newUuid()]));
  const episodeSeasons: Record<string, string> = Object.create(null);
  for (const chapter of Object.keys(series.episodeSeasons)) {
    episodeSeasons[chapterIds.get(chapter) as string] = seasonIds.get(series.episodeSeasons[chapter]) as string;
  }
  return { kind: series.kind, seasons: series.seasons.map((s) => ({ id: seasonIds.get(s.id) as string, title: s.title })), episodeSeasons };
}

function newText(value: string): Y.Text {
  const text = new Y.Text();
  if (value !== '') text.insert(0, value);
  return text;
}

function writeCopy(doc: Y.Doc, plan: CopyPlan): void {
  const work = workMap(doc);
  if (work.size > 0 || referencesMap(doc).size > 0) invalid();
  doc.transact(() => {
    work.set(WorkKey.version, FORMAT_VERSION);
    work.set(WorkKey.id, newUuid());
    work.set(WorkKey.title, plan.title);
    if (plan.details) setDetails(doc, plan.details);
    // Every chapter gets a plain UUID and an explicit title, so no id can collide with a title.
    const chapterIds = new Map<string, string>();
    for (const [id, t] of plan.titles) {
      const fresh = newUuid();
      chapterIds.set(id, fresh);
      work.set(chapterTitleKey(fresh), t);
    }
    const chapters = new Y.Array<unknown>();
    work.set(WorkKey.chapters, chapters);
    chapters.push(plan.listed.map((id) => chapterIds.get(id) as string));
    const scenes = new Y.Array<unknown>();
    work.set(WorkKey.scenes, scenes);
    plan.scenes.forEach((s, i) => {
      const map = new Y.Map<unknown>();
      scenes.push([map]);
      map.set(SceneKey.id, newUuid());
      map.set(SceneKey.chapter, chapterIds.get(s.chapter) as string);
      map.set(SceneKey.title, s.title);
      map.set(SceneKey.trashed, s.trashed);
      map.set(SceneKey.text, newText(s.text));
      map.set(SceneKey.position, POSITION_STEP * i);
    });
    if (plan.series) writeSeries(work, mappedSeries(plan.series, chapterIds));
    else if (plan.dormant) writeSeries(work, mappedSeries(plan.dormant, chapterIds), true);
    const cards = referencesMap(doc);
    for (const r of plan.references) {
      const card = new Y.Map<unknown>();
      cards.set(newUuid(), card);
      card.set(ReferenceKey.kind, r.kind);
      card.set(ReferenceKey.title, r.title);
      card.set(ReferenceKey.text, newText(r.text));
      card.set(ReferenceKey.archived, r.archived);
    }
  }, Origin.initialize);
}

/**
 * Builds an independent copy of a work under `title` (trimmed): current text, outline, series and
 * cards under new identities; no contributions, publication opinions, versions or channel.
 * Returns the copy's full state as one update and its details. `MIRL_INVALID_FORK` for a title or
 * source that breaks the rules, `MIRL_IMPORT_SIZE` for a copy too large to store.
 */
export function buildSeparateCopy(source: Y.Doc, title: string): { update: Uint8Array; details?: WorkDetails } {
  const plan = readPlan(source, title.trim());
  checkPlan(plan);
  const scratch = new Y.Doc();
  try {
    writeCopy(scratch, plan);
    const view = readWorkView(scratch);
    return { update: encodeNewWork(scratch), details: view.details };
  } finally {
    scratch.destroy();
  }
}
