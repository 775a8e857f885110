import { exportFail, DocumentExportCode } from '../errors';
import { LineBudget, printParagraph, type PrintedLine } from './lines';
import { PAGE_BREAK, type BlockLine, type Item, type Paragraph, type ParagraphKind } from './source';

/** A printed paragraph: its kind and its lines. */
export interface PrintedParagraph {
  kind: ParagraphKind;
  lines: PrintedLine[];
}

/** What the pages are made from, in order. */
export type Unit =
  | { type: 'blank' }
  | { type: 'break' }
  | { type: 'lines'; paragraphs: PrintedParagraph[]; kept: boolean }
  | { type: 'dialogue'; sides: PrintedLine[][]; kept: boolean };

const DIALOGUE_KINDS: ReadonlySet<ParagraphKind> = new Set(['character', 'dialogue', 'parenthetical']);

function isDialogueLine(line: BlockLine): line is Paragraph {
  return line !== PAGE_BREAK && DIALOGUE_KINDS.has(line.kind);
}

function printAll(paragraphs: readonly Paragraph[], dual: boolean, budget: LineBudget): PrintedParagraph[] {
  return paragraphs.map((p) => ({ kind: p.kind, lines: printParagraph(p, dual, budget) }));
}

/**
 * The units of the layout: items cut at their page breaks, a dialogue block
 * cut after its leading run of cue, dialogue and parenthetical lines, every
 * paragraph wrapped. `MIRL_SCREENPLAY_SYNTAX` for dual dialogue holding
 * anything else.
 */
export function toUnits(items: readonly Item[], budget: LineBudget): Unit[] {
  const units: Unit[] = [];
  for (const item of items) {
    if (item.type === 'blank') {
      units.push({ type: 'blank' });
      continue;
    }
    if (item.type === 'dual') {
      if (!item.left.every(isDialogueLine) || !item.right.every(isDialogueLine)) exportFail(DocumentExportCode.syntax);
      const sides = [item.left, item.right].map((side) =>
        printAll(side as Paragraph[], true, budget).flatMap((p) => p.lines),
      );
      units.push({ type: 'dialogue', sides, kept: false });
      continue;
    }
    let segment: Paragraph[] = [];
    let first = true;
    const flush = () => {
      if (segment.length === 0) return;
      let rest = segment;
      if (first && item.dialogue) {
        let n = 0;
        while (n < segment.length && isDialogueLine(segment[n])) n++;
        const side = printAll(segment.slice(0, n), false, budget).flatMap((p) => p.lines);
        units.push({ type: 'dialogue', sides: [side], kept: false });
        rest = segment.slice(n);
      }
      if (rest.length) units.push({ type: 'lines', paragraphs: printAll(rest, false, budget), kept: false });
      segment = [];
    };
    for (const line of item.lines) {
      if (line === PAGE_BREAK) {
        flush();
        first = false;
        units.push({ type: 'break' });
      } else {
        segment.push(line);
      }
    }
    flush();
  }
  return units;
}
