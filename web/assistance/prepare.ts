/** Preparing a request from the form: the open scene's part, the added scenes and cards. */
import { AssistanceCode, assistanceCode } from './errors';
import type { FormState } from './form-state';
import { AssistanceLimit } from './limits';
import { AssistanceRequest, type AssistanceWriter, type Selection } from './request';

/** The editor's selection as the workspace reports it. */
export interface EditorSelection {
  readonly sceneId: string;
  readonly from: number;
  readonly to: number;
  readonly changeId: number;
}

/** Why the form could not become a request; each has its own text. */
export type PrepareRefusal = 'selectPassage' | 'tooLong' | 'workChanged';

/**
 * The request for `form` on the open scene, or why there is none: a selection missing, in
 * another scene, empty for any task but "draft" (`selectPassage`), taken at another revision or any
 * other refusal (`workChanged`), a context over its limit (`tooLong`).
 */
export function prepareRequest(
  writer: AssistanceWriter,
  sceneId: string | null,
  selection: EditorSelection | null,
  form: FormState,
): AssistanceRequest | PrepareRefusal {
  const work = writer.work;
  const scene = work.scenes.find((s) => s.id === sceneId && !s.trashed);
  if (!scene) return 'workChanged';
  let from = 0;
  let to = scene.text.length;
  if (form.scope === 'selection') {
    if (!selection || selection.sceneId !== scene.id || (selection.from === selection.to && form.task !== 'draft')) return 'selectPassage';
    if (selection.changeId !== writer.changeId) return 'workChanged';
    from = selection.from;
    to = selection.to;
  }
  const selections: Selection[] = [{ sceneId: scene.id, from, to, writable: form.writable }];
  for (const id of form.scenes) {
    const other = work.scenes.find((s) => s.id === id && !s.trashed);
    // A scene that left meanwhile is a change of the work.
    if (!other || other.id === scene.id) return 'workChanged';
    selections.push({ sceneId: other.id, from: 0, to: other.text.length, writable: false });
  }
  // A scene longer than one slice may hold is a context too long, not a change of the work.
  if (selections.some((s) => s.to - s.from > AssistanceLimit.slice)) return 'tooLong';
  try {
    return new AssistanceRequest(writer, {
      task: form.task,
      language: form.language,
      instruction: form.instruction,
      selections,
      cards: form.cards,
    });
  } catch (error) {
    return assistanceCode(error) === AssistanceCode.limit ? 'tooLong' : 'workChanged';
  }
}
