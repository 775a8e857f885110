/** The editor's configuration, in the order its parts must run. */
import { Compartment, type Extension } from '@codemirror/state';
import { standardKeymap } from '@codemirror/commands';
import { drawSelection, EditorView, keymap } from '@codemirror/view';
import { yCollab, yUndoManagerKeymap } from 'y-codemirror.next';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { keepClearOfChrome } from './clearance';
import { focusDecoration } from './focus-decoration';
import { frenchSpacing } from './french-spacing';
import { fountainDecoration } from './fountain-decoration';
import { presenceHandlers } from './presence';
import type { FocusMode, WritingFormat } from '../base';
import { runningWordCount } from './word-count';

/** What a view is built from. */
export interface EditorSetup {
  text: Y.Text;
  undoManager: Y.UndoManager;
  awareness: Awareness | null;
  focus: FocusMode;
  format: WritingFormat;
  label: string;
  /** The text language; "fr" when none is given. */
  language: string | null;
  /** Scrolling the cursor into view stops short of the floating chrome. */
  keepClear?: boolean;
  /** The French typography aid, asked for in the settings. */
  frenchSpacing?: boolean;
}

const attributes = new Compartment();
const focus = new Compartment();
const fountain = new Compartment();
const typography = new Compartment();

// The aid belongs to French prose: a screenplay's transitions ("CUT TO:") and other languages keep their marks as typed.
function typographyAid(wanted: boolean, format: WritingFormat, language: string | null): Extension {
  return wanted && format === 'prose' && (language || 'fr') === 'fr' ? frenchSpacing() : [];
}

function contentAttributes(label: string, language: string | null): Extension {
  return EditorView.contentAttributes.of({
    'aria-label': label,
    'aria-multiline': 'true',
    lang: language || 'fr',
    spellcheck: 'true',
    autocapitalize: 'sentences',
  });
}

/** Every extension of a writing view. */
export function editorExtensions(setup: EditorSetup): Extension[] {
  return [
    runningWordCount,
    EditorView.lineWrapping,
    drawSelection(),
    attributes.of(contentAttributes(setup.label, setup.language)),
    // Undo and redo belong to the shared text's undo manager only; the
    // library's own history is never installed.
    keymap.of([...yUndoManagerKeymap, ...standardKeymap]),
    yCollab(setup.text, setup.awareness, { undoManager: setup.undoManager }),
    presenceHandlers(setup.awareness),
    focus.of(focusDecoration(setup.focus)),
    fountain.of(setup.format === 'fountain' ? fountainDecoration() : []),
    setup.keepClear ? keepClearOfChrome : [],
    typography.of(typographyAid(setup.frenchSpacing === true, setup.format, setup.language)),
  ];
}

/** Applies the label and text language to a living view. */
export function setContentAttributes(view: EditorView, label: string, language: string | null): void {
  view.dispatch({ effects: attributes.reconfigure(contentAttributes(label, language)) });
}

/** Applies a focus mode to a living view. */
export function setFocusMode(view: EditorView, mode: FocusMode): void {
  view.dispatch({ effects: focus.reconfigure(focusDecoration(mode)) });
}

/** Applies the typography aid's setting, the format and the text language to a living view. */
export function setTypography(view: EditorView, wanted: boolean, format: WritingFormat, language: string | null): void {
  view.dispatch({ effects: typography.reconfigure(typographyAid(wanted, format, language)) });
}

/** Applies a writing format to a living view: only the screenplay line classes change. */
export function setWritingFormat(view: EditorView, format: WritingFormat): void {
  view.dispatch({ effects: fountain.reconfigure(format === 'fountain' ? fountainDecoration() : []) });
}
