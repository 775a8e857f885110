/** Commands the workspace runs on a writing view. */
import { EditorView } from '@codemirror/view';
import { ySyncFacet, yUndoManagerKeymap } from 'y-codemirror.next';
import type * as Y from 'yjs';
import type { LiveCount } from './session';
import { runningWordCount } from './word-count';

function binding(key: string) {
  const found = yUndoManagerKeymap.find((b) => b.key === key)?.run;
  if (!found) throw new Error(`The undo binding ${key} is missing.`);
  return found;
}
const undoCommand = binding('Mod-z');
const redoCommand = binding('Mod-Shift-z');

/** Runs the binding's undo on a view. */
export function undoEditor(view: EditorView): void {
  undoCommand(view);
}

/** Runs the binding's redo on a view. */
export function redoEditor(view: EditorView): void {
  redoCommand(view);
}

/**
 * Selects from `anchor` to `head` (each clamped to the text), scrolls so that
 * the anchor is vertically centred, and focuses the editor.
 */
export function revealRange(view: EditorView, anchor: number, head: number): void {
  const length = view.state.doc.length;
  const clamp = (n: number) => Math.max(0, Math.min(length, n));
  const a = clamp(anchor);
  view.dispatch({
    selection: { anchor: a, head: clamp(head) },
    effects: EditorView.scrollIntoView(a, { y: 'center' }),
  });
  view.focus();
}

/** The shared text a view is bound to. */
export function boundText(view: EditorView): Y.Text | null {
  return view.state.facet(ySyncFacet)?.ytext ?? null;
}

/** The view's bound text and running word count, for the work's count. */
export function liveCount(view: EditorView | null): LiveCount | null {
  if (!view) return null;
  const text = boundText(view);
  const count = view.state.field(runningWordCount, false);
  return text && count !== undefined ? { text, count } : null;
}
