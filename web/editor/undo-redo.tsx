/** The rail's undo and redo buttons, acting on the target editor's undo manager. */
import type { EditorView } from '@codemirror/view';
import { useEffect, useState } from 'preact/hooks';
import type * as Y from 'yjs';
import { redoEditor, undoEditor } from './commands';
import { editorTexts } from './texts';
import type { Language } from '../base';

const STACK_EVENTS = ['stack-item-added', 'stack-item-updated', 'stack-item-popped', 'stack-cleared'] as const;

/** Props of {@link UndoRedo}. */
export interface UndoRedoProps {
  /** The target view: the card editor while the references panel is open, the manuscript editor otherwise. */
  view: EditorView | null;
  /** The undo manager of the target view's text. */
  undoManager: Y.UndoManager | null;
  language: Language;
}

/** Undo and redo, redrawn whenever the undo manager's stacks change. */
export function UndoRedo(props: UndoRedoProps) {
  const t = editorTexts[props.language];
  const { undoManager, view } = props;
  const [, redraw] = useState(0);
  useEffect(() => {
    if (!undoManager) return;
    const bump = () => redraw((n) => n + 1);
    for (const name of STACK_EVENTS) undoManager.on(name, bump);
    return () => {
      for (const name of STACK_EVENTS) undoManager.off(name, bump);
    };
  }, [undoManager]);
  const canUndo = !!view && !!undoManager && undoManager.canUndo();
  const canRedo = !!view && !!undoManager && undoManager.canRedo();
  return (
    <div class="rail-history" role="group" aria-label={`${t.undo} / ${t.redo}`}>
      <button type="button" class="rail-undo" aria-label={t.undo} title={t.undo} disabled={!canUndo} onClick={() => view && undoEditor(view)}>
        ↶
      </button>
      <button type="button" class="rail-redo" aria-label={t.redo} title={t.redo} disabled={!canRedo} onClick={() => view && redoEditor(view)}>
        ↷
      </button>
    </div>
  );
}
