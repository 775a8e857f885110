/** The running word count of the text an editor shows. */
import { StateField, type Text } from '@codemirror/state';
import { countWords } from '../model';
import { isHighSurrogate } from '../base';

// A word's joiners (’ ' -) reach at most a few units across a change's edge;
// this much context on each side settles every word the change can touch.
const CONTEXT = 4;

function slice(doc: Text, from: number, to: number): string {
  return doc.sliceString(from, to);
}

/**
 * Words of the slice from max(0, start − 4) to end, minus those of the slice
 * from there to start (one unit earlier when start would split a surrogate pair).
 */
export function wordsAround(doc: Text, start: number, end: number): number {
  const from = Math.max(0, start - CONTEXT);
  let stop = start;
  if (stop > 0) {
    const unit = slice(doc, stop - 1, stop).charCodeAt(0);
    if (isHighSurrogate(unit)) stop -= 1;
  }
  return countWords(slice(doc, from, end)) - countWords(slice(doc, from, Math.max(from, stop)));
}

/**
 * The word count of the editor's text. Starts with a full count; a change
 * only looks at a few characters around each changed range.
 */
export const runningWordCount = StateField.define<number>({
  create: (state) => countWords(state.doc.toString()),
  update(count, tr) {
    if (!tr.docChanged) return count;
    const oldDoc = tr.startState.doc;
    const newDoc = tr.newDoc;
    let oldEnd = 0;
    let newEnd = 0;
    tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
      const c = Math.max(oldEnd, fromA - 1);
      const h = Math.max(newEnd, fromB - 1);
      oldEnd = Math.min(oldDoc.length, toA + CONTEXT);
      newEnd = Math.min(newDoc.length, toB + CONTEXT);
      count += wordsAround(newDoc, h, newEnd) - wordsAround(oldDoc, c, oldEnd);
    });
    return count;
  },
});
