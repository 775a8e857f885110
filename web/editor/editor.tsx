/** The text editor bound to one shared text. */
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { editorExtensions, setContentAttributes, setFocusMode, setTypography, setWritingFormat } from './extensions';
import type { FocusMode, WritingFormat } from '../base';

/** What the editor is given. */
export interface ManuscriptEditorProps {
  /** Id of the scene (or card) being written; with `text`, decides when the view is rebuilt. */
  sceneId: string;
  /** The scene's shared text. */
  text: Y.Text;
  /** The undo manager of that text (the Writer's `undoFor(text)`). */
  undoManager: Y.UndoManager;
  focus: FocusMode;
  format: WritingFormat;
  /** Accessible label of the text area. */
  label: string;
  /** Language of the text; "fr" when none is given. */
  language?: string | null;
  /** Presence of co-authors; their cursors are drawn from it. */
  awareness?: Awareness | null;
  /** Receives the live view, and null when it goes away. */
  onView?(view: EditorView | null): void;
  /** Keeps the cursor clear of the window's floating chrome as it scrolls into view (the writing area). */
  keepClear?: boolean;
  /** The French typography aid while typing French prose. */
  frenchSpacing?: boolean;
  /** The selection of a first build, scrolled to the middle of the view (a reopened work). */
  initialSelection?: { anchor: number; head: number } | null;
}

interface RememberedSelection {
  sceneId: string;
  anchor: number;
  head: number;
}

// Empty scenes take focus only when nothing else wants it.
const FOCUS_TAKEN = '#work-panel:not([hidden]), dialog[open], [aria-modal="true"]';
const INERT_RETRIES = 5;

function focusWhenEmpty(view: EditorView, isCurrent: () => boolean): void {
  let retries = INERT_RETRIES;
  const attempt = () =>
    requestAnimationFrame(() => {
      if (!isCurrent() || view.state.doc.length !== 0) return;
      const active = document.activeElement;
      if (active && active !== document.body) return;
      if (document.querySelector(FOCUS_TAKEN)) return;
      if (view.dom.closest('[inert]')) {
        if (retries-- > 0) attempt();
        return;
      }
      view.focus();
    });
  attempt();
}

/**
 * The writing editor. The view is rebuilt when the scene, its text object,
 * its undo manager or the awareness changes; focus mode, format, label and
 * language are applied to the living view.
 */
export function ManuscriptEditor(props: ManuscriptEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const remembered = useRef<RememberedSelection | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const language = props.language ?? null;
  const awareness = props.awareness ?? null;

  useLayoutEffect(() => {
    const p = latest.current;
    const parent = host.current;
    if (!parent) return;
    const doc = p.text.toString();
    const memo = remembered.current;
    const clamp = (n: number) => Math.min(n, doc.length);
    const start = memo && memo.sceneId === p.sceneId ? memo : (p.initialSelection ?? null);
    const selection = start ? EditorSelection.single(clamp(start.anchor), clamp(start.head)) : undefined;
    const view = new EditorView({
      parent,
      state: EditorState.create({
        doc,
        selection,
        extensions: editorExtensions({
          text: p.text,
          undoManager: p.undoManager,
          awareness,
          focus: p.focus,
          format: p.format,
          label: p.label,
          language: p.language ?? null,
          keepClear: p.keepClear === true,
          frenchSpacing: p.frenchSpacing === true,
        }),
      }),
    });
    viewRef.current = view;
    // Lets the binding announce the cursor; a reopened work shows where it was left.
    const resumed = !(memo && memo.sceneId === p.sceneId) && p.initialSelection && selection;
    view.dispatch(resumed ? { effects: EditorView.scrollIntoView(selection.main.head, { y: 'center' }) } : {});
    p.onView?.(view);
    if (doc.length === 0) focusWhenEmpty(view, () => viewRef.current === view);
    return () => {
      const main = view.state.selection.main;
      remembered.current = { sceneId: p.sceneId, anchor: main.anchor, head: main.head };
      viewRef.current = null;
      latest.current.onView?.(null);
      view.destroy();
    };
  }, [props.sceneId, props.text, props.undoManager, awareness]);

  useEffect(() => {
    if (viewRef.current) setFocusMode(viewRef.current, props.focus);
  }, [props.focus]);
  useEffect(() => {
    if (viewRef.current) setWritingFormat(viewRef.current, props.format);
  }, [props.format]);
  useEffect(() => {
    if (viewRef.current) setContentAttributes(viewRef.current, props.label, language);
  }, [props.label, language]);
  const spacing = props.frenchSpacing === true;
  useEffect(() => {
    if (viewRef.current) setTypography(viewRef.current, spacing, props.format, language);
  }, [spacing, props.format, language]);

  return <div ref={host} class={props.format === 'fountain' ? 'editor-host screenplay' : 'editor-host prose'} />;
}
