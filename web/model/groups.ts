import type { SeasonGroup, WorkView } from './types';

/**
 * Chapters grouped by season: each season in season order with its chapters
 * in work order, then (only if non-empty) the chapters assigned to no season
 * under a null id and title. Without a series, one group of every chapter.
 */
export function groupBySeason(view: WorkView): SeasonGroup[] {
  const series = view.series;
  if (!series) return [{ id: null, title: null, chapters: [...view.chapters] }];
  const groups = series.seasons.map((s): SeasonGroup => ({ id: s.id, title: s.title, chapters: [] }));
  const byId = new Map(groups.map((g) => [g.id as string, g]));
  const unassigned: string[] = [];
  for (const chapter of view.chapters) {
    const season = Object.hasOwn(series.episodeSeasons, chapter) ? byId.get(series.episodeSeasons[chapter]) : undefined;
    (season ? season.chapters : unassigned).push(chapter);
  }
  if (unassigned.length > 0) groups.push({ id: null, title: null, chapters: unassigned });
  return groups;
}
