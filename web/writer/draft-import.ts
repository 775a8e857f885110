/** Adding an import draft to the open work, after a "before-import" version. */
import { appendDraft, checkCapacity, type ImportDraft } from '../model';
import { WriterMessage } from './errors';
import type { Writer } from './writer';

/** Appends the draft's chapters and scenes; returns the first imported scene and whether the work is saved. */
export async function importIntoWork(writer: Writer, draft: ImportDraft): Promise<{ sceneId: string; saved: boolean }> {
  const chapters = Array.isArray(draft?.chapters) ? draft.chapters : [];
  const scenes = chapters.reduce((sum, c) => sum + (Array.isArray(c?.scenes) ? c.scenes.length : 0), 0);
  // Refused drafts must not leave a version behind.
  if (chapters.length === 0 || scenes === 0) throw new Error(WriterMessage.draftNeedsScene);
  const view = writer.work;
  checkCapacity(view, { chapters: view.chapters.length + chapters.length, scenes: view.scenes.length + scenes });
  await writer.checkpoint('before-import', '');
  const sceneId = appendDraft(writer.doc, draft);
  await writer.flush();
  return { sceneId, saved: writer.state === 'saved' };
}
