import { EditorState, type ChangeSpec } from '@codemirror/state';
import type { DecorationSet } from '@codemirror/view';
import { classifyDocument, fountainField } from './fountain-decoration';
import { prng } from '../testing';

function lines(set: DecorationSet): string[] {
  const out: string[] = [];
  set.between(0, Number.MAX_SAFE_INTEGER, (from, _to, deco) => {
    out.push(`${from}:${deco.spec.class as string}`);
  });
  return out;
}

function expectFresh(state: EditorState) {
  expect(lines(state.field(fountainField))).toEqual(lines(classifyDocument(state.doc)));
}

const SCRIPT = 'INT. KITCHEN - DAY\n\nMARIE\n(softly)\nViens.\n\nCUT TO:\n\n# Act two\n== Note\n===';

describe('fountainField', () => {
  const edits: [string, (doc: string) => ChangeSpec][] = [
    ['blank line inside a dialogue', (d) => ({ from: d.indexOf('Viens.'), insert: '\n' })],
    ['joining a heading to the cue below', (d) => ({ from: d.indexOf('\n\nMARIE'), to: d.indexOf('MARIE') })],
    ['lower-casing a cue', (d) => ({ from: d.indexOf('MARIE'), to: d.indexOf('MARIE') + 5, insert: 'Marie' })],
    ['a line after a transition', (d) => ({ from: d.indexOf('CUT TO:') + 7, insert: '\nLater.' })],
    ['deleting everything', (d) => ({ from: 0, to: d.length })],
    [
      'two changes at once',
      (d) => [
        { from: 0, insert: '.' },
        { from: d.indexOf('===') , insert: '!' },
      ],
    ],
  ];
  it.each(edits)('matches a fresh classification after %s', (_name, edit) => {
    const start = EditorState.create({ doc: SCRIPT, extensions: fountainField });
    const after = start.update({ changes: edit(SCRIPT) }).state;
    expectFresh(after);
  });

  it('stays equal to a fresh classification through random typing', () => {
    const random = prng(7);
    const pieces = ['\n', '\n\n', 'JEAN', 'a', 'TO:', '(', ')', '!', '.', '>', '<', '@', ' ', '='];
    let state = EditorState.create({ doc: SCRIPT, extensions: fountainField });
    for (let i = 0; i < 400; i++) {
      const len = state.doc.length;
      const from = Math.floor(random() * (len + 1));
      const to = Math.min(len, from + (random() < 0.3 ? Math.floor(random() * 6) : 0));
      const insert = random() < 0.8 ? pieces[Math.floor(random() * pieces.length)] : '';
      state = state.update({ changes: { from, to, insert } }).state;
      expectFresh(state);
    }
  });
});
