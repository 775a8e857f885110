/** Dimming of the visible lines around the cursor's line. */
import type { EditorState, Extension, Range } from '@codemirror/state';
import { Decoration, ViewPlugin, type DecorationSet, type EditorView, type ViewUpdate } from '@codemirror/view';
import type { FocusMode } from '../base';

const MUTED: Record<Exclude<FocusMode, 'all'>, Decoration> = {
  paragraph: Decoration.line({ class: 'paragraph-muted' }),
  zen: Decoration.line({ class: 'paragraph-zen' }),
};

/**
 * The focus decoration of the given ranges (the visible ones): every line in
 * them but the main cursor's line, dimmed for the mode; nothing in mode "all".
 */
export function focusDecorations(
  state: EditorState,
  mode: FocusMode,
  ranges: readonly { from: number; to: number }[],
): DecorationSet {
  if (mode === 'all') return Decoration.none;
  const deco = MUTED[mode];
  const cursorLine = state.doc.lineAt(state.selection.main.head).number;
  const out: Range<Decoration>[] = [];
  let next = 1;
  for (const { from, to } of ranges) {
    let line = Math.max(next, state.doc.lineAt(from).number);
    const last = state.doc.lineAt(to).number;
    for (; line <= last; line++) if (line !== cursorLine) out.push(deco.range(state.doc.line(line).from));
    next = line;
  }
  return Decoration.set(out);
}

function plugin(mode: Exclude<FocusMode, 'all'>) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = focusDecorations(view.state, mode, view.visibleRanges);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.selectionSet || update.viewportChanged)
          this.decorations = focusDecorations(update.state, mode, update.view.visibleRanges);
      }
    },
    { decorations: (v) => v.decorations },
  );
}

const PLUGINS = { paragraph: plugin('paragraph'), zen: plugin('zen') };

/** The focus decoration extension for a mode (empty for "all"). */
export function focusDecoration(mode: FocusMode): Extension {
  return mode === 'all' ? [] : PLUGINS[mode];
}
