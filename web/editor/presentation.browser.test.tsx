import type { EditorView } from '@codemirror/view';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import * as Y from 'yjs';
import './editor.css';
import { ManuscriptEditor } from './editor';
import type { WritingFormat } from '../base';

describe('presentations', () => {
  it('draws screenplay kinds and prose paragraphs over the library’s own theme', async () => {
    const root = document.createElement('div');
    root.style.width = '600px';
    document.body.append(root);
    const text = new Y.Doc().getText('scene');
    text.insert(0, 'MARIE\n(bas)\nViens.\n\nCUT TO:');
    let view: EditorView | null = null;
    const mount = (format: WritingFormat) =>
      act(() =>
        render(
          <ManuscriptEditor sceneId="s" text={text} undoManager={new Y.UndoManager(text)} focus="all" format={format} label="x" onView={(v) => (view = v)} />,
          root,
        ),
      );
    await mount('fountain');
    const lines = () => [...view!.contentDOM.querySelectorAll<HTMLElement>('.cm-line')];
    const style = (i: number) => getComputedStyle(lines()[i]);
    const width = lines()[0].getBoundingClientRect().width;
    expect(parseFloat(style(0).paddingLeft)).toBeCloseTo(width * 0.32, 0);
    expect(parseFloat(style(1).paddingRight)).toBeCloseTo(width * 0.2, 0);
    expect(parseFloat(style(2).paddingLeft)).toBeCloseTo(width * 0.18, 0);
    expect(style(4).textAlign).toBe('right');
    expect(style(3).paddingLeft).toBe('0px');
    expect(getComputedStyle(view!.contentDOM).lineHeight).toBe(`${14 * 1.7}px`);

    await mount('prose');
    expect(style(0).textIndent).toBe('0px');
    expect(style(1).textIndent).not.toBe('0px');
    // Small screens align to the start instead of justifying.
    expect(style(1).textAlign).toBe(matchMedia('(max-width: 600px)').matches ? 'start' : 'justify');
    expect(style(0).paddingLeft).toBe('0px');
    render(null, root);
    root.remove();
  });
});
