import * as Y from 'yjs';
import { isValidTitle, readWorkView, type WorkView } from '../model';
import { replayUpdates } from '../writer';
import { ArchiveCode, fail, hasCode } from './errors';

/** Work capacity as archives check it (the model's limits). */
const MAX_CHAPTERS = 2000;
const MAX_SCENES = 10_000;
const SCENE_ID = /^[0-9a-f-]{36}$/;

/**
 * Replays `updates` into a scratch document and reads the work view; `read` receives the view before
 * the document is destroyed. Whatever goes wrong inside the replay or the reading (Yjs decoding
 * errors, a deep structure overflowing the stack, a work that does not read) is `MIRL_INVALID_ARCHIVE`;
 * an abort passes through as the signal's reason.
 */
export async function withArchivedWork<T>(updates: readonly Uint8Array[], signal: AbortSignal | undefined, read: (view: WorkView) => T): Promise<T> {
  signal?.throwIfAborted();
  const doc = new Y.Doc();
  try {
    await replayUpdates(doc, updates, 'replay', signal);
    return read(readWorkView(doc));
  } catch (error) {
    if (signal?.aborted) throw signal.reason;
    if (hasCode(error, ArchiveCode.workCapacity) || hasCode(error, ArchiveCode.invalidArchive)) throw error;
    fail(ArchiveCode.invalidArchive, error);
  } finally {
    doc.destroy();
  }
}

/**
 * Checks the work an archive holds: within capacity (`MIRL_WORK_CAPACITY`), a valid title, at least
 * one chapter and one scene, unique well-formed chapter and scene ids, every active scene in a listed
 * chapter, every scene title valid (`MIRL_INVALID_ARCHIVE`). Returns the work's title.
 */
export function checkWorkView(view: WorkView): string {
  if (view.chapters.length > MAX_CHAPTERS || view.scenes.length > MAX_SCENES) fail(ArchiveCode.workCapacity);
  if (!isValidTitle(view.title) || view.chapters.length < 1 || view.scenes.length < 1) fail(ArchiveCode.invalidArchive);
  const chapters = new Set<string>();
  for (const id of view.chapters) {
    if (!isValidTitle(id) || chapters.has(id)) fail(ArchiveCode.invalidArchive);
    chapters.add(id);
  }
  const scenes = new Set<string>();
  for (const scene of view.scenes) {
    if (!SCENE_ID.test(scene.id) || scenes.has(scene.id)) fail(ArchiveCode.invalidArchive);
    scenes.add(scene.id);
    if (!isValidTitle(scene.chapter) || (!scene.trashed && !chapters.has(scene.chapter))) fail(ArchiveCode.invalidArchive);
    if (!isValidTitle(scene.title)) fail(ArchiveCode.invalidArchive);
  }
  return view.title;
}

/** Replays and checks the work of an archive; returns its title. */
export function checkArchivedWork(updates: readonly Uint8Array[], signal?: AbortSignal): Promise<string> {
  return withArchivedWork(updates, signal, checkWorkView);
}
