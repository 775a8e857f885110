import { EditorSelection, EditorState } from '@codemirror/state';
import type { DecorationSet } from '@codemirror/view';
import { focusDecorations } from './focus-decoration';

function classes(set: DecorationSet, state: EditorState): string[] {
  const out: string[] = [];
  set.between(0, state.doc.length, (from, _to, deco) => {
    out.push(`${state.doc.lineAt(from).number}:${deco.spec.class as string}`);
  });
  return out;
}

describe('focusDecorations', () => {
  const doc = 'un\ndeux\ntrois\nquatre\ncinq';
  const at = (pos: number) => EditorState.create({ doc, selection: EditorSelection.cursor(pos) });
  const all = [{ from: 0, to: doc.length }];
  const cases: [string, EditorState, Parameters<typeof focusDecorations>[1], { from: number; to: number }[], string[]][] = [
    ['mode all draws nothing', at(4), 'all', all, []],
    ['paragraph mutes every other line', at(4), 'paragraph', all, ['1:paragraph-muted', '3:paragraph-muted', '4:paragraph-muted', '5:paragraph-muted']],
    ['zen uses its own class', at(0), 'zen', all, ['2:paragraph-zen', '3:paragraph-zen', '4:paragraph-zen', '5:paragraph-zen']],
    ['only the visible lines', at(0), 'paragraph', [{ from: 8, to: 13 }], ['3:paragraph-muted']],
    ['ranges sharing a line draw it once', at(0), 'zen', [{ from: 3, to: 5 }, { from: 6, to: 9 }], ['2:paragraph-zen', '3:paragraph-zen']],
  ];
  it.each(cases)('%s', (_name, state, mode, ranges, expected) => {
    expect(classes(focusDecorations(state, mode, ranges), state)).toEqual(expected);
  });

  it('follows the main cursor, not the others', () => {
    const state = EditorState.create({
      doc,
      selection: EditorSelection.create([EditorSelection.cursor(0), EditorSelection.cursor(9)], 1),
      extensions: EditorState.allowMultipleSelections.of(true),
    });
    expect(classes(focusDecorations(state, 'paragraph', all), state)).not.toContain('3:paragraph-muted');
    expect(classes(focusDecorations(state, 'paragraph', all), state)).toContain('1:paragraph-muted');
  });
});
