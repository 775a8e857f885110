import { ErrorCode, fail } from './errors';
import { activeScenesByChapter, chapterLabels } from './labels';
import { Limit } from './layout';
import { isObject, isValidTitle } from './text';
import type { Manuscript, ManuscriptChapter, WorkView } from './types';

/**
 * The manuscript of a work view, the input of every document export:
 * chapters in work order under their labels, each with its active scenes.
 * `MIRL_EXPORT_LIMIT` past 8,388,608 characters, 10000 scenes or 10000
 * chapters; `MIRL_INVALID_SERIES` for an invalid season title or more than
 * 1000 seasons.
 */
export function toManuscript(view: WorkView): Manuscript {
  let characters = view.title.length;
  let sceneCount = 0;
  const labels = chapterLabels(view);
  const byChapter = activeScenesByChapter(view.chapters, view.scenes);
  const chapters: ManuscriptChapter[] = [];
  for (const id of view.chapters) {
    const title = labels.get(id) as string;
    characters += title.length;
    if (characters > Limit.manuscriptCharacters) fail(ErrorCode.exportLimit);
    const scenes = [];
    for (const s of byChapter.get(id) ?? []) {
      // Texts are only turned into strings while the total still fits.
      const text = s.text.toString();
      sceneCount += 1;
      characters += s.title.length + text.length;
      if (characters > Limit.manuscriptCharacters || sceneCount > Limit.manuscriptScenes) fail(ErrorCode.exportLimit);
      scenes.push({ title: s.title, text });
    }
    chapters.push({ title, scenes });
  }
  const manuscript: Manuscript = { title: view.title, chapters };
  if (view.series) manuscript.series = { kind: view.series.kind, seasons: view.series.seasons.map((s) => s.title) };
  checkManuscript(manuscript);
  return manuscript;
}

/**
 * Checks a manuscript against the export limits (characters of the title,
 * season titles, chapter titles, scene titles and texts; scenes; chapters)
 * and its series (valid season titles, at most 1000). Export workers call it
 * on what they receive.
 */
export function checkManuscript(manuscript: Manuscript): void {
  const m: unknown = manuscript;
  const limit: () => never = () => fail(ErrorCode.exportLimit);
  if (!isObject(m) || typeof m.title !== 'string' || !Array.isArray(m.chapters)) limit();
  const chapters = (m as { chapters: unknown[] }).chapters;
  let characters = (m as { title: string }).title.length;
  const series = (m as Record<string, unknown>).series;
  if (series !== undefined) {
    if (
      !isObject(series) ||
      (series.kind !== 'series' && series.kind !== 'mini-series') ||
      !Array.isArray(series.seasons) ||
      series.seasons.length > Limit.seasonsRead ||
      !series.seasons.every((t: unknown) => isValidTitle(t))
    ) {
      fail(ErrorCode.invalidSeries);
    }
    for (const t of series.seasons as string[]) characters += t.length;
  }
  if (chapters.length > Limit.manuscriptChapters) limit();
  let sceneCount = 0;
  for (const c of chapters) {
    if (!isObject(c) || typeof c.title !== 'string' || !Array.isArray(c.scenes)) limit();
    const chapter = c as unknown as ManuscriptChapter;
    characters += chapter.title.length;
    for (const s of chapter.scenes as unknown[]) {
      if (!isObject(s) || typeof s.title !== 'string' || typeof s.text !== 'string') limit();
      sceneCount += 1;
      characters += (s.title as string).length + (s.text as string).length;
    }
    if (characters > Limit.manuscriptCharacters || sceneCount > Limit.manuscriptScenes) limit();
  }
  if (characters > Limit.manuscriptCharacters) limit();
}
