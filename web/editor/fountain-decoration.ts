/** Line classes of the screenplay presentation, kept up to date block by block. */
import { StateField, type Extension, type Range, type Text, type Transaction } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { classifyBlock, type FountainKind } from '../base';
import { fountainLineClass } from './fountain';

const lineDecorations = new Map<FountainKind, Decoration>();
function lineDecoration(kind: FountainKind): Decoration | null {
  const cls = fountainLineClass(kind);
  if (cls === null) return null;
  let deco = lineDecorations.get(kind);
  if (!deco) lineDecorations.set(kind, (deco = Decoration.line({ class: cls })));
  return deco;
}

// Lines first..last (1-based) must consist of whole blocks.
function classifyLines(doc: Text, first: number, last: number, out: Range<Decoration>[]): void {
  let line = first;
  while (line <= last) {
    if (doc.line(line).length === 0) {
      line++;
      continue;
    }
    const start = line;
    const texts: string[] = [];
    while (line <= last && doc.line(line).length > 0) texts.push(doc.line(line++).text);
    const kinds = classifyBlock(texts);
    for (let i = 0; i < kinds.length; i++) {
      const deco = lineDecoration(kinds[i]);
      if (deco) out.push(deco.range(doc.line(start + i).from));
    }
  }
}

/** Every line's decoration for a whole text. */
export function classifyDocument(doc: Text): DecorationSet {
  const out: Range<Decoration>[] = [];
  classifyLines(doc, 1, doc.lines, out);
  return Decoration.set(out);
}

interface LineSpan {
  first: number;
  last: number;
}

/**
 * The whole blocks of the new text that a transaction's changes may have
 * reclassified, in order and without overlaps.
 */
export function touchedBlocks(tr: Transaction): LineSpan[] {
  const doc = tr.newDoc;
  const spans: LineSpan[] = [];
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    // One line of margin on each side: a line break typed or removed at a
    // block's edge changes the block beside it.
    let first = Math.max(1, doc.lineAt(fromB).number - 1);
    let last = Math.min(doc.lines, doc.lineAt(toB).number + 1);
    while (first > 1 && doc.line(first - 1).length > 0) first--;
    while (last < doc.lines && doc.line(last + 1).length > 0) last++;
    const previous = spans[spans.length - 1];
    if (previous && first <= previous.last) previous.last = Math.max(previous.last, last);
    else spans.push({ first, last });
  }, true);
  return spans;
}

/** The screenplay line decorations, recomputed only for the blocks a change touches. */
export const fountainField = StateField.define<DecorationSet>({
  create: (state) => classifyDocument(state.doc),
  update(decorations, tr) {
    if (!tr.docChanged) return decorations;
    const doc = tr.newDoc;
    const spans = touchedBlocks(tr).map((s) => ({ from: doc.line(s.first).from, to: doc.line(s.last).to }));
    const add: Range<Decoration>[] = [];
    for (const s of spans) classifyLines(doc, doc.lineAt(s.from).number, doc.lineAt(s.to).number, add);
    return decorations.map(tr.changes).update({
      add,
      sort: true,
      filterFrom: spans[0].from,
      filterTo: spans[spans.length - 1].to,
      filter: (from) => !spans.some((s) => from >= s.from && from <= s.to),
    });
  },
  provide: (field) => EditorView.decorations.from(field),
});

/** The extension of the screenplay presentation's line classes. */
export function fountainDecoration(): Extension {
  return fountainField;
}
