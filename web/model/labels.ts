import { SEASON_SEPARATOR } from './read';
import type { WorkView } from './types';

/**
 * The label of every listed chapter: its displayed title, prefixed by its
 * season's title and " — " when it belongs to a season.
 */
export function chapterLabels(view: WorkView): Map<string, string> {
  const seasonTitles = new Map((view.series?.seasons ?? []).map((s) => [s.id, s.title]));
  const episodes = view.series?.episodeSeasons;
  const labels = new Map<string, string>();
  for (const id of view.chapters) {
    const title = Object.hasOwn(view.chapterTitles, id) ? view.chapterTitles[id] : id;
    const season = episodes && Object.hasOwn(episodes, id) ? seasonTitles.get(episodes[id]) : undefined;
    labels.set(id, season === undefined ? title : season + SEASON_SEPARATOR + title);
  }
  return labels;
}

/** Active scenes of each listed chapter, in work order. */
export function activeScenesByChapter<S extends { chapter: string; trashed: boolean }>(
  chapters: readonly string[],
  scenes: readonly S[],
): Map<string, S[]> {
  const byChapter = new Map<string, S[]>(chapters.map((c) => [c, []]));
  for (const s of scenes) if (!s.trashed) byChapter.get(s.chapter)?.push(s);
  return byChapter;
}
