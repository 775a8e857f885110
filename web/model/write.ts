import * as Y from 'yjs';
import { chapterTitleKey, episodeSeasonKey, SceneKey } from './layout';

/** Fields of a new scene. */
export interface NewScene {
  id: string;
  chapter: string;
  title: string;
  text?: string;
  position?: number;
}

/** Appends a scene map to `scenes` (inside a transaction). */
export function pushScene(scenes: Y.Array<unknown>, scene: NewScene): void {
  const map = new Y.Map<unknown>();
  scenes.push([map]);
  map.set(SceneKey.id, scene.id);
  map.set(SceneKey.chapter, scene.chapter);
  map.set(SceneKey.title, scene.title);
  map.set(SceneKey.trashed, false);
  const text = new Y.Text();
  map.set(SceneKey.text, text);
  if (scene.text) text.insert(0, scene.text);
  if (scene.position !== undefined) map.set(SceneKey.position, scene.position);
}

/**
 * Lists a new chapter (inside a transaction): its id in `chapters`, its
 * title under `chapterTitle/` when it differs from the id, its season if any.
 */
export function pushChapter(
  work: Y.Map<unknown>,
  chapters: Y.Array<unknown>,
  id: string,
  title: string,
  seasonId: string | null,
): void {
  chapters.push([id]);
  if (id !== title) work.set(chapterTitleKey(id), title);
  if (seasonId !== null) work.set(episodeSeasonKey(id), seasonId);
}

/** Sets a map key only when its value differs, so that no-op writes make no update. */
export function setIfChanged(map: Y.Map<unknown>, key: string, value: unknown): void {
  if (!map.has(key) || map.get(key) !== value) map.set(key, value);
}

/** Replaces a whole text when it differs (delete all, insert the new text). */
export function replaceText(text: Y.Text, value: string): void {
  if (text.toString() === value) return;
  if (text.length > 0) text.delete(0, text.length);
  if (value) text.insert(0, value);
}
