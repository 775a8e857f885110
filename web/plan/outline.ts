import type { Language } from '../base';
import { displayLabel } from '../editor';
import { chapterDisplayTitle, groupBySeason, SEASON_SEPARATOR, type SceneView, type WorkView } from '../model';
import type { PlanItem } from './moves';

/** A chapter as the plan lists it: displayed title and active scenes in work order. */
export interface PlanChapter {
  id: string;
  title: string;
  scenes: SceneView[];
}

/** A season group of the plan; `id` null for the unassigned chapters or a plain work. */
export interface PlanGroup {
  id: string | null;
  title: string | null;
  chapters: PlanChapter[];
}

/** The plan of a work: season groups (one group without a series) of chapters and their active scenes. */
export function planOf(view: WorkView): PlanGroup[] {
  const scenes = new Map<string, SceneView[]>(view.chapters.map((c) => [c, []]));
  for (const s of view.scenes) if (!s.trashed) scenes.get(s.chapter)?.push(s);
  return groupBySeason(view).map((g) => ({
    id: g.id,
    title: g.title,
    chapters: g.chapters.map((id) => ({ id, title: chapterDisplayTitle(view, id), scenes: scenes.get(id) ?? [] })),
  }));
}

/** Active scenes in reading order: chapter by chapter, then work order. */
export function readingOrder(view: WorkView): SceneView[] {
  return planOf(view).flatMap((g) => g.chapters.flatMap((c) => c.scenes));
}

/** Trashed scenes in work order: listed chapters first in their order, then the others. */
export function trashedScenes(view: WorkView): SceneView[] {
  const rank = new Map(view.chapters.map((c, i) => [c, i]));
  return view.scenes
    .map((s, i) => ({ s, i }))
    .filter(({ s }) => s.trashed)
    .sort((a, b) => (rank.get(a.s.chapter) ?? Infinity) - (rank.get(b.s.chapter) ?? Infinity) || a.i - b.i)
    .map(({ s }) => s);
}

/** How the plan shows an item's title: chapters, episodes and scenes by the label rule, seasons as they are. */
export function shownTitle(view: WorkView, item: Pick<PlanItem, 'kind' | 'title'>, language: Language): string {
  if (item.kind === 'season') return item.title;
  if (item.kind === 'scene') return displayLabel(item.title, 'scene', language);
  return displayLabel(item.title, view.series !== undefined ? 'episode' : 'chapter', language);
}

/** Each listed chapter as the plan shows it, after its season's title and " — " inside a season. */
export function shownChapterLabels(view: WorkView, language: Language): Map<string, string> {
  const seasons = new Map((view.series?.seasons ?? []).map((s) => [s.id, s.title]));
  const episodes = view.series?.episodeSeasons;
  const labels = new Map<string, string>();
  for (const id of view.chapters) {
    const title = shownTitle(view, { kind: 'chapter', title: chapterDisplayTitle(view, id) }, language);
    const season = episodes && Object.hasOwn(episodes, id) ? seasons.get(episodes[id]) : undefined;
    labels.set(id, season === undefined ? title : season + SEASON_SEPARATOR + title);
  }
  return labels;
}
