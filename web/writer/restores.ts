/** The three restores of a version: one scene's text, the outline, the whole work. */
import { applyOutline, applySnapshot, checkCapacity } from '../model';
import { WriterCode, WriterMessage } from './errors';
import { assertUnchanged, guardRevision } from './guards';
import { flushSaved } from './saved';
import type { UndoManagers } from './undo';
import type { Writer } from './writer';

const CHANGED = WriterCode.changedDuringRestore;

/**
 * Puts one scene's text back as it was at a version, after a "before-restore" version. The change
 * is one undo step of its own. Refused when the work moved from `expectedRevision` meanwhile.
 */
export async function restoreScene(writer: Writer, undo: UndoManagers, versionId: string, sceneId: string, expectedRevision?: number): Promise<void> {
  const r = guardRevision(writer, expectedRevision, CHANGED);
  const text = await writer.versionText(versionId, sceneId);
  const scene = writer.work.scenes.find((s) => s.id === sceneId && !s.trashed);
  if (!scene || text === null) throw new Error(WriterMessage.sceneUnavailable);
  assertUnchanged(writer, r, CHANGED);
  await writer.checkpoint('before-restore', '');
  assertUnchanged(writer, r, CHANGED);
  undo.stopCapturing([scene.text]);
  writer.doc.transact(() => {
    scene.text.delete(0, scene.text.length);
    scene.text.insert(0, text);
  });
  undo.stopCapturing([scene.text]);
  await flushSaved(writer);
}

/** Puts titles, order and trash back as they were at a version; texts stay. */
export async function restoreOutline(writer: Writer, versionId: string, expectedRevision?: number): Promise<void> {
  const r = guardRevision(writer, expectedRevision, CHANGED);
  const outline = await writer.versionOutline(versionId);
  assertUnchanged(writer, r, CHANGED);
  const current = writer.work;
  checkCapacity(current, { chapters: outline.chapters.length, scenes: current.scenes.length });
  await writer.checkpoint('before-restore', '');
  assertUnchanged(writer, r, CHANGED);
  applyOutline(writer.doc, outline);
  await flushSaved(writer);
}

/** Puts the whole work and its cards back as they were at a version; newer things are trashed or archived. */
export async function restoreWork(writer: Writer, undo: UndoManagers, versionId: string, expectedRevision?: number): Promise<void> {
  const r = guardRevision(writer, expectedRevision, CHANGED);
  const snapshot = await writer.versionSnapshot(versionId);
  assertUnchanged(writer, r, CHANGED);
  const current = writer.work;
  checkCapacity(current, { chapters: snapshot.chapters.length, scenes: current.scenes.length });
  await writer.checkpoint('before-restore', '');
  assertUnchanged(writer, r, CHANGED);
  undo.stopCapturing('all');
  applySnapshot(writer.doc, snapshot);
  undo.stopCapturing('all');
  await flushSaved(writer);
}
