/** Where a scene stands in the work: its neighbours and the opening drawn above it. */
import { chapterDisplayTitle, type SceneView, type WorkView } from '../model';

/**
 * The active scenes grouped by chapter in chapter order, scenes in work
 * order within each chapter. Scenes of unlisted chapters are left out.
 */
export function scenesInOrder(work: WorkView): SceneView[] {
  const byChapter = new Map<string, SceneView[]>(work.chapters.map((c) => [c, []]));
  for (const s of work.scenes) if (!s.trashed) byChapter.get(s.chapter)?.push(s);
  return [...byChapter.values()].flat();
}

/** The first active scene of the first chapter that has one. */
export function firstSceneOfWork(work: WorkView): SceneView | null {
  return scenesInOrder(work)[0] ?? null;
}

/** The scenes before and after a scene in reading order (null at either end or when not found). */
export function sceneNeighbours(work: WorkView, sceneId: string): { previous: SceneView | null; next: SceneView | null } {
  const order = scenesInOrder(work);
  const i = order.findIndex((s) => s.id === sceneId);
  if (i < 0) return { previous: null, next: null };
  return { previous: order[i - 1] ?? null, next: order[i + 1] ?? null };
}

/** What the prose opening draws above a scene. */
export interface OpeningParts {
  /** The title page, above the first scene of the work. */
  titlePage: { title: string; author: string | null } | null;
  /** The chapter's display title (not yet labelled), above the first scene of a chapter. */
  chapterTitle: string | null;
  /** A scene break, above every other scene. */
  sceneBreak: boolean;
}

/** The opening of a scene, or null when the scene is not an active scene of the work. */
export function openingParts(work: WorkView, sceneId: string): OpeningParts | null {
  const order = scenesInOrder(work);
  const i = order.findIndex((s) => s.id === sceneId);
  if (i < 0) return null;
  const scene = order[i];
  const firstOfChapter = i === 0 || order[i - 1].chapter !== scene.chapter;
  const author = work.details?.author;
  return {
    titlePage: i === 0 ? { title: work.title, author: author ? author : null } : null,
    chapterTitle: firstOfChapter ? chapterDisplayTitle(work, scene.chapter) : null,
    sceneBreak: !firstOfChapter,
  };
}
