/** Guarded bulk edits: replacements across the work and reviewed proposals, each after a version. */
import type { WorkView } from '../model';
import { MAX_MANUSCRIPT_CHARACTERS, planEdits, type ProposedEdit } from './edits';
import { WriterCode } from './errors';
import { assertUnchanged } from './guards';
import type { EditResult } from './types';
import type { UndoManagers } from './undo';
import type { Writer } from './writer';

/** Characters of the manuscript: work, season and chapter titles, titles and texts of active scenes. */
export function manuscriptCharacters(view: WorkView): number {
  let total = view.title.length;
  for (const season of view.series?.seasons ?? []) total += season.title.length;
  for (const chapter of view.chapters) total += (Object.hasOwn(view.chapterTitles, chapter) ? view.chapterTitles[chapter] : chapter).length;
  for (const scene of view.scenes) if (!scene.trashed) total += scene.title.length + scene.text.length;
  return total;
}

/**
 * Applies checked edits in one transaction, after keeping a "manual" version under `label`.
 * The work must still be at `expectedRevision`, and `stillValid` must agree, before and after the
 * version is made; each scene's change is one undo step of its own.
 */
export async function applyEdits(
  writer: Writer,
  undo: UndoManagers,
  edits: readonly ProposedEdit[],
  expectedRevision: number,
  label: string,
  stillValid?: () => boolean | Promise<boolean>,
): Promise<EditResult> {
  const code = WriterCode.changedDuringReplacement;
  const checkStill = async () => {
    assertUnchanged(writer, expectedRevision, code);
    if (stillValid && !(await stillValid())) throw new Error(code);
    assertUnchanged(writer, expectedRevision, code);
  };
  await checkStill();
  const view = writer.work;
  const active = new Map(view.scenes.filter((s) => !s.trashed).map((s) => [s.id, s]));
  const plan = planEdits(edits, (id) => {
    const scene = active.get(id);
    return scene && { scene, text: scene.text.toString() };
  });
  if (manuscriptCharacters(view) + plan.growth > MAX_MANUSCRIPT_CHARACTERS) throw new Error(WriterCode.replacementLimit);
  if (plan.count === 0) return { count: 0, saved: writer.state === 'saved' };
  await writer.checkpoint('manual', label);
  await checkStill();
  const texts = plan.scenes.map((s) => s.scene.text);
  // A scene not yet opened has no undo manager: make one now, or its
  // replaced passages could never be undone once the author opens it.
  for (const text of texts) undo.for(text);
  undo.stopCapturing(texts);
  writer.doc.transact(() => {
    for (const { scene, edits: list } of plan.scenes) {
      // Last to first, so that earlier offsets still hold.
      for (let i = list.length - 1; i >= 0; i--) {
        const edit = list[i];
        if (edit.to > edit.from) scene.text.delete(edit.from, edit.to - edit.from);
        if (edit.replacement !== '') scene.text.insert(edit.from, edit.replacement);
      }
    }
  });
  undo.stopCapturing(texts);
  await writer.flush();
  return { count: plan.count, saved: writer.state === 'saved' };
}
