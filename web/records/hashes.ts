/** What a signed entry says it saw: the hash of a scene, and of the whole manuscript. */
import { sha256Hex } from '../base';
import type { Manuscript, SceneView } from '../model';
import { compactJsonBytes } from './json';

/** Domain of the work hash. */
const WORK_DOMAIN = 'MIRL/publication/work/v1';

/** SHA-256 of [id, title, displayed chapter title (or chapter id), trashed, text]. */
export function sceneHash(scene: SceneView): Promise<string> {
  return sha256Hex(compactJsonBytes([scene.id, scene.title, scene.chapterTitle || scene.chapter, scene.trashed, scene.text.toString()]));
}

/** The manuscript with its keys in the hashed order; the series only for a series. */
function orderedManuscript(manuscript: Manuscript): unknown {
  const ordered: Record<string, unknown> = {
    title: manuscript.title,
    chapters: manuscript.chapters.map((c) => ({ title: c.title, scenes: c.scenes.map((s) => ({ title: s.title, text: s.text })) })),
  };
  if (manuscript.series) ordered.series = { kind: manuscript.series.kind, seasons: [...manuscript.series.seasons] };
  return ordered;
}

/** SHA-256 of ["MIRL/publication/work/v1", work id, manuscript]: any change to the active text, titles, order or series moves it. */
export function workHash(workId: string, manuscript: Manuscript): Promise<string> {
  return sha256Hex(compactJsonBytes([WORK_DOMAIN, workId, orderedManuscript(manuscript)]));
}
