/**
 * The French typography aid: as the author types, a narrow no-break space goes before ; : ! ? »
 * and after «, as French typesetting wants. It only ever touches the character being typed and
 * the space just before it; text already written is never changed by itself.
 */
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

/** U+202F NARROW NO-BREAK SPACE. */
export const NARROW_NBSP = '\u202f';

const SPACED_BEFORE = new Set([';', ':', '!', '?', '»']);
// A mark right after one of these belongs to the same group ("?!", "!»"): one space before the group.
const GROUP = new Set([';', ':', '!', '?']);
// What may stand right before the space: a word, a number, a closing bracket or quote, an ellipsis.
const WORD_END = /[\p{L}\p{N}\p{Pe}\p{Pf}…'’"]/u;

/** What typing one character does: the text that replaces [from - `back`, to). */
export interface SpacingEdit {
  /** How many characters before the typed position are replaced (0 or the one space). */
  readonly back: 0 | 1;
  readonly insert: string;
}

/**
 * The edit for typing `typed` after the character `before` ('' at the start of the text), or
 * null to type it as it is. A plain space before the mark becomes the narrow one; a word right
 * before it gets one; a mark that already has a space, starts a line or follows a digit (as
 * in 10:30) is left alone.
 */
export function spacingEdit(before: string, typed: string): SpacingEdit | null {
  if (typed === '«') return { back: 0, insert: `«${NARROW_NBSP}` };
  if (!SPACED_BEFORE.has(typed)) return null;
  if (before === ' ') return { back: 1, insert: NARROW_NBSP + typed };
  if (before === '' || before === NARROW_NBSP || before === '\u00a0' || GROUP.has(before)) return null;
  if (/[0-9]/.test(before) && typed === ':') return null;
  return WORD_END.test(before) ? { back: 0, insert: NARROW_NBSP + typed } : null;
}

/** The aid as an editor extension: typed characters only, never pasted text or composition. */
export function frenchSpacing(): Extension {
  return EditorView.inputHandler.of((view, from, to, text) => {
    if (text.length !== 1 || view.composing) return false;
    const before = from > 0 ? view.state.doc.sliceString(from - 1, from) : '';
    const edit = spacingEdit(before, text);
    if (!edit) return false;
    const start = from - edit.back;
    view.dispatch({
      changes: { from: start, to, insert: edit.insert },
      selection: { anchor: start + edit.insert.length },
      userEvent: 'input.type',
      scrollIntoView: true,
    });
    return true;
  });
}
