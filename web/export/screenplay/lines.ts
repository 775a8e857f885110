import { exportFail, DocumentExportCode } from '../errors';
import { ExportLimit } from '../limits';
import { renderLines } from './render';
import type { ParagraphKind, Paragraph } from './source';
import type { StyledText } from './styled';
import { wrapText } from './wrap';

/** Classes of printed lines beyond the paragraph kinds. */
export type LineClass = ParagraphKind | 'blank' | 'character more' | 'title' | 'contact-line';

/** One printed line of a page. */
export interface PrintedLine {
  kind: LineClass;
  /** The line's content as HTML, its styles complete. */
  html: string;
  /** The printed characters, for sentence ends and cue marks. */
  plain: string;
  cells: number;
  /** A heading's scene number, on its first line only. */
  number?: string;
}

/** Counts laid-out lines against the one limit every kind of line shares. */
export class LineBudget {
  private used = 0;

  /** Takes `n` lines; `MIRL_EXPORT_LIMIT` past 20,000. */
  take(n: number): void {
    this.used += n;
    if (this.used > ExportLimit.laidOutLines) exportFail(DocumentExportCode.limit);
  }

  /** Lines taken so far. */
  get count(): number {
    return this.used;
  }

  /** Lines still allowed. */
  get left(): number {
    return ExportLimit.laidOutLines - this.used;
  }
}

/** Cells per line of each kind; every line of dual dialogue is narrower. */
export function widthOf(kind: ParagraphKind, dual: boolean): number {
  if (dual) return 27;
  switch (kind) {
    case 'character':
      return 36;
    case 'dialogue':
      return 34;
    case 'parenthetical':
      return 24;
    default:
      return 59;
  }
}

/** The printed lines of a styled text at `width`, as lines of class `kind`. */
export function printStyled(text: StyledText, width: number, kind: LineClass, budget: LineBudget): PrintedLine[] {
  const ranges = wrapText(text.text, width, budget.left);
  budget.take(ranges.length);
  const html = renderLines(text, ranges);
  return ranges.map((r, i) => ({ kind, html: html[i], plain: text.text.slice(r.start, r.end), cells: r.cells }));
}

/** The printed lines of a paragraph. */
export function printParagraph(p: Paragraph, dual: boolean, budget: LineBudget): PrintedLine[] {
  const lines = printStyled(p.text, widthOf(p.kind, dual), p.kind, budget);
  if (p.number !== undefined) lines[0].number = p.number;
  return lines;
}
