import type { SceneView, WorkView } from '../model';

/**
 * The scenes a search walks: the active scenes of the listed chapters, in
 * chapter order and in work order within a chapter — the order the author
 * reads them in. Trashed scenes and cards are never searched.
 */
export function searchableScenes(work: WorkView): SceneView[] {
  const byChapter = new Map<string, SceneView[]>(work.chapters.map((c) => [c, []]));
  for (const scene of work.scenes) if (!scene.trashed) byChapter.get(scene.chapter)?.push(scene);
  return [...byChapter.values()].flat();
}
