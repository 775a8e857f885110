import type { EditorView } from '@codemirror/view';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { userEvent } from 'vitest/browser';
import { Awareness } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { ManuscriptEditor, type ManuscriptEditorProps } from './editor';
import { liveCount, revealRange } from './commands';

// A Writer-like undo manager: tracks untagged changes and the binding's own. Its steps end only
// where a test calls stopCapturing: on a loaded machine typed keys can come more than the Writer's
// 500 ms apart and would split a word into two steps.
function writerUndo(text: Y.Text) {
  return new Y.UndoManager(text, { captureTimeout: 60_000, trackedOrigins: new Set([null]) });
}

describe('ManuscriptEditor', () => {
  let container: HTMLDivElement;
  let view: EditorView | null;
  let doc: Y.Doc;
  let text: Y.Text;
  let undo: Y.UndoManager;
  let base: ManuscriptEditorProps;

  const mount = (props: Partial<ManuscriptEditorProps> = {}) =>
    act(() => render(<ManuscriptEditor {...base} {...props} />, container));

  beforeEach(() => {
    container = document.createElement('div');
    document.body.append(container);
    doc = new Y.Doc();
    text = doc.getText('scene');
    undo = writerUndo(text);
    view = null;
    base = {
      sceneId: 's1',
      text,
      undoManager: undo,
      focus: 'all',
      format: 'prose',
      label: 'Texte du manuscrit',
      onView: (v) => (view = v),
    };
  });
  afterEach(() => {
    render(null, container);
    container.remove();
  });

  it('types into the shared text and undoes and redoes through its undo manager', async () => {
    text.insert(0, 'Il était');
    undo.clear();
    await mount();
    revealRange(view!, 8, 8);
    await userEvent.keyboard(' une');
    expect(text.toString()).toBe('Il était une');
    undo.stopCapturing();
    await userEvent.keyboard(' fois');
    expect(text.toString()).toBe('Il était une fois');
    expect(liveCount(view)).toEqual({ text, count: 4 });

    await userEvent.keyboard('{Control>}z{/Control}');
    expect(text.toString()).toBe('Il était une');
    expect(view!.state.doc.toString()).toBe('Il était une');
    await userEvent.keyboard('{Control>}{Shift>}Z{/Shift}{/Control}');
    expect(text.toString()).toBe('Il était une fois');
    await userEvent.keyboard('{Control>}z{/Control}{Control>}z{/Control}');
    expect(text.toString()).toBe('Il était');
    await userEvent.keyboard('{Control>}y{/Control}');
    expect(text.toString()).toBe('Il était une');
  });

  it('shows a co-author’s change, counts it, and never undoes it', async () => {
    await mount();
    revealRange(view!, 0, 0);
    await userEvent.keyboard('Bonjour');
    const remote = new Y.Doc();
    Y.applyUpdate(remote, Y.encodeStateAsUpdate(doc));
    remote.getText('scene').insert(7, ' à tous');
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(remote, Y.encodeStateVector(doc)), 'relay');
    expect(view!.state.doc.toString()).toBe('Bonjour à tous');
    expect(liveCount(view)?.count).toBe(3);
    await userEvent.keyboard('{Control>}z{/Control}');
    expect(text.toString()).toBe(' à tous');
  });

  it('applies focus mode, format, label and language to the living view', async () => {
    text.insert(0, 'JEAN\nBonjour.\n\nINT. CUISINE - JOUR');
    await mount();
    const first = view!;
    const lines = () => [...first.contentDOM.querySelectorAll('.cm-line')].map((l) => [...l.classList].filter((c) => c !== 'cm-line').sort().join(' '));
    expect(first.contentDOM.getAttribute('lang')).toBe('fr');
    expect(lines()).toEqual(['', '', '', '']);

    await mount({ format: 'fountain', focus: 'paragraph', label: 'Manuscript text', language: 'en' });
    expect(view).toBe(first);
    expect(container.querySelector('.editor-host')?.classList.contains('screenplay')).toBe(true);
    expect(first.contentDOM.getAttribute('aria-label')).toBe('Manuscript text');
    expect(first.contentDOM.getAttribute('lang')).toBe('en');
    // The cursor sits on the first line, which stays undimmed.
    expect(lines()).toEqual(['fountain-character', 'fountain-dialogue paragraph-muted', 'paragraph-muted', 'fountain-heading paragraph-muted']);

    await mount({ format: 'prose', focus: 'zen' });
    revealRange(first, 6, 6);
    expect(lines()).toEqual(['paragraph-zen', '', 'paragraph-zen', 'paragraph-zen']);
  });

  it('rebuilds for a new awareness with the same selection, and announces the cursor when focused', async () => {
    text.insert(0, 'Une phrase assez longue.');
    await mount();
    revealRange(view!, 4, 10);
    const first = view;
    const awareness = new Awareness(doc);
    await mount({ awareness });
    expect(view).not.toBe(first);
    expect(view!.state.selection.main).toMatchObject({ anchor: 4, head: 10 });
    view!.focus();
    await vi.waitFor(() => expect(awareness.getLocalState()?.cursor).toBeTruthy());
    view!.contentDOM.blur();
    expect(awareness.getLocalState()?.cursor).toBeNull();
    awareness.destroy();
  });

  it('takes focus in an empty scene when nothing else has it', async () => {
    (document.activeElement as HTMLElement | null)?.blur();
    await mount();
    await vi.waitFor(() => expect(view!.hasFocus).toBe(true));
  });

  it('with the French aid, typing puts narrow no-break spaces around the marks, in French prose only', async () => {
    text.insert(0, 'Déjà écrit ! Vrai ?');
    await mount({ frenchSpacing: true, language: 'fr' });
    revealRange(view!, text.length, text.length);
    await userEvent.keyboard(' Il dit : «oui» ; enfin !');
    const n = '\u202f';
    // What was there stays as written; only the new marks get their spaces.
    expect(text.toString()).toBe(`Déjà écrit ! Vrai ? Il dit${n}: «${n}oui${n}»${n}; enfin${n}!`);
    await mount({ frenchSpacing: true, language: 'en' });
    await userEvent.keyboard(' No!');
    expect(text.toString().endsWith(' No!')).toBe(true);
    await mount({ frenchSpacing: false, language: 'fr' });
    await userEvent.keyboard(' Non!');
    expect(text.toString().endsWith(' Non!')).toBe(true);
  });
});
