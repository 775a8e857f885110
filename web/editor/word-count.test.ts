import { EditorState, type ChangeSpec } from '@codemirror/state';
import { countWords } from '../model';
import { runningWordCount } from './word-count';
import { prng } from '../testing';

function after(doc: string, changes: ChangeSpec): { running: number; full: number } {
  const state = EditorState.create({ doc, extensions: runningWordCount }).update({ changes }).state;
  return { running: state.field(runningWordCount), full: countWords(state.doc.toString()) };
}

describe('runningWordCount', () => {
  const cases: [string, string, ChangeSpec, number][] = [
    ['deleting the space between two words', 'un deux trois', { from: 2, to: 3 }, 2],
    ['typing a letter inside a word', 'un deux trois', { from: 5, insert: 'x' }, 3],
    ['splitting a word with a space', 'aujourdhuimaintenant', { from: 8, insert: ' ' }, 2],
    ['an apostrophe joins two words', 'aujourd hui', { from: 7, to: 8, insert: '’' }, 1],
    ['a hyphen at a word end joins nothing', 'peut être', { from: 4, insert: '-' }, 2],
    ['removing a hyphen between words', 'peut-être là', { from: 4, to: 5, insert: ' ' }, 3],
    ['a letter after an astral letter', 'a 𝐀', { from: 4, insert: 'b' }, 2],
    ['two changes in one transaction', 'un deux trois quatre', [{ from: 2, to: 3 }, { from: 13, to: 14 }], 2],
    ['replacing the whole text', 'un deux', { from: 0, to: 7, insert: 'trois quatre cinq' }, 3],
  ];
  it.each(cases)('%s', (_name, doc, changes, expected) => {
    const { running, full } = after(doc, changes);
    expect(full).toBe(expected);
    expect(running).toBe(expected);
  });

  it('agrees with a full count through random edits', () => {
    const random = prng(11);
    const pieces = ['a', 'é', ' ', '-', '’', "'", '\n', '2', 'mot', '𝐀', '--', ' - '];
    let state = EditorState.create({ doc: 'Il était une fois, aujourd’hui peut-être.', extensions: runningWordCount });
    for (let i = 0; i < 600; i++) {
      const len = state.doc.length;
      const from = Math.floor(random() * (len + 1));
      const to = Math.min(len, from + (random() < 0.4 ? Math.floor(random() * 5) : 0));
      const insert = random() < 0.7 ? pieces[Math.floor(random() * pieces.length)] : '';
      state = state.update({ changes: { from, to, insert } }).state;
      expect(state.field(runningWordCount)).toBe(countWords(state.doc.toString()));
    }
  });
});
