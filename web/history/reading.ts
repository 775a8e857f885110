/** Pure helpers of the history panel: pages, labels and the contents of a version read. */
import { SEASON_SEPARATOR, type Outline, type OutlineScene, type SceneView, type Snapshot } from '../model';
import type { VersionRecord } from '../storage';
import type { HistoryTexts } from './texts';

/** How a chapter, episode or scene name is shown (the label rule of the plan), or as written. */
export type ShowName = (name: string, kind: 'chapter' | 'episode' | 'scene') => string;
const asWritten: ShowName = (name) => name;

/** Versions shown per page of the list. */
export const VERSIONS_PER_PAGE = 40;

/** Between a chapter and a scene title in the scene picker. */
const TITLE_SEPARATOR = ' · ';
/** Before a scene entry's mark in the scene picker. */
const MARK_SEPARATOR = ' — ';

/** A version's label, or its kind's name when the label is empty. */
export function versionTitle(version: VersionRecord, t: HistoryTexts): string {
  return version.label || t.kindNames[version.kind];
}

/** One page of the version list, with its 1-based range. */
export interface VersionPage {
  readonly items: readonly VersionRecord[];
  /** The page actually shown: the asked one, kept inside the list. */
  readonly page: number;
  readonly pages: number;
  readonly first: number;
  readonly last: number;
  readonly total: number;
}

/** The asked page of `versions` (newest first), clamped so that a shorter list still shows its last page. */
export function versionPage(versions: readonly VersionRecord[], page: number): VersionPage {
  const total = versions.length;
  const pages = Math.max(1, Math.ceil(total / VERSIONS_PER_PAGE));
  const shown = Math.min(Math.max(0, page), pages - 1);
  const start = shown * VERSIONS_PER_PAGE;
  const items = versions.slice(start, start + VERSIONS_PER_PAGE);
  return { items, page: shown, pages, first: total === 0 ? 0 : start + 1, last: start + items.length, total };
}

/** A chapter's displayed title at a version, prefixed by its season inside a series. */
export function outlineChapterLabel(outline: Pick<Outline, 'chapterTitles' | 'series'>, chapterId: string, show: ShowName = asWritten): string {
  const titles = outline.chapterTitles;
  const series = outline.series;
  const title = show(titles && Object.hasOwn(titles, chapterId) ? titles[chapterId] : chapterId, series ? 'episode' : 'chapter');
  if (!series || !Object.hasOwn(series.episodeSeasons, chapterId)) return title;
  const season = series.seasons.find((s) => s.id === series.episodeSeasons[chapterId]);
  return season ? season.title + SEASON_SEPARATOR + title : title;
}

/** Scenes in reading order: by chapter order, then as stored (position order); unlisted chapters last. */
export function orderedOutlineScenes<S extends OutlineScene>(outline: { chapters: readonly string[]; scenes: readonly S[] }): S[] {
  const rank = new Map(outline.chapters.map((c, i) => [c, i]));
  return outline.scenes
    .map((scene, index) => ({ scene, index }))
    .sort((a, b) => (rank.get(a.scene.chapter) ?? Infinity) - (rank.get(b.scene.chapter) ?? Infinity) || a.index - b.index)
    .map((e) => e.scene);
}

/** One entry of the scene picker of a version. */
export interface SceneEntry {
  readonly id: string;
  readonly label: string;
  /** The scene's text at the version; null when the scene did not exist then. */
  readonly text: string | null;
}

/**
 * The scenes a version lets the author read: every scene it held, trashed ones marked, and the
 * scene open now when the version did not hold it yet.
 */
export function sceneEntries(
  snapshot: Snapshot,
  open: Pick<SceneView, 'id' | 'chapterTitle' | 'title'> | null,
  t: HistoryTexts,
  show: ShowName = asWritten,
): SceneEntry[] {
  const entries: SceneEntry[] = orderedOutlineScenes(snapshot).map((scene) => {
    const label = outlineChapterLabel(snapshot, scene.chapter, show) + TITLE_SEPARATOR + show(scene.title, 'scene');
    return { id: scene.id, label: scene.trashed ? label + MARK_SEPARATOR + t.inTrash : label, text: scene.text };
  });
  if (open && !entries.some((e) => e.id === open.id)) {
    // The open scene's chapter label comes from the live work, season included, as the caller shows it.
    entries.push({ id: open.id, label: open.chapterTitle + TITLE_SEPARATOR + show(open.title, 'scene') + MARK_SEPARATOR + t.notThen, text: null });
  }
  return entries;
}

/** The scene shown first: the open one when the picker has it, else the first entry. */
export function firstEntry(entries: readonly SceneEntry[], openSceneId: string | null): string | null {
  return entries.find((e) => e.id === openSceneId)?.id ?? entries[0]?.id ?? null;
}

/** A chapter of a version's outline with its active scenes' titles. */
export interface OutlineChapter {
  readonly id: string;
  readonly label: string;
  readonly scenes: readonly string[];
}

/** The chapters of a version with the titles of their scenes that were not in the trash. */
export function outlineChapters(outline: Outline | Snapshot, show: ShowName = asWritten): OutlineChapter[] {
  const byChapter = new Map<string, string[]>(outline.chapters.map((c) => [c, []]));
  for (const scene of orderedOutlineScenes(outline)) if (!scene.trashed) byChapter.get(scene.chapter)?.push(show(scene.title, 'scene'));
  return outline.chapters.map((id) => ({ id, label: outlineChapterLabel(outline, id, show), scenes: byChapter.get(id)! }));
}

/** The counts shown under a version's outline. */
export interface VersionCounts {
  /** Scenes, trashed ones included. */
  readonly scenes: number;
  /** Sum of the lengths of every scene text, trashed ones included. */
  readonly characters: number;
  readonly cards: number;
}

/** Scenes, characters and cards of a version. */
export function versionCounts(snapshot: Snapshot): VersionCounts {
  return {
    scenes: snapshot.scenes.length,
    characters: snapshot.scenes.reduce((sum, s) => sum + s.text.length, 0),
    cards: snapshot.references?.length ?? 0,
  };
}
