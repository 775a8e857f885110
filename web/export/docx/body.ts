import type { Manuscript } from '../../model';
import { exportFail, DocumentExportCode } from '../errors';
import { wordCanHold } from '../characters';
import { ExportLimit } from '../limits';
import { escapeText } from '../xml';

/** The paragraphs of a document body, with the two counts the Word limit bounds. */
export class WordBody {
  private readonly parts: string[] = [];
  private paragraphs = 0;
  private weight = 0;

  /**
   * Adds `text` as paragraphs of `style` (none for body text), one per line;
   * `firstProperties` go to the first paragraph only. Every call, tab and
   * line feed weighs one; past 100,000 of either count: `MIRL_EXPORT_LIMIT`.
   */
  add(text: string, style: string | null, firstProperties = ''): void {
    if (!wordCanHold(text)) exportFail(DocumentExportCode.characters);
    const lines = text.split('\n');
    this.weight += lines.length;
    this.paragraphs += lines.length;
    for (let i = 0; i < lines.length; i++) {
      const pieces = lines[i].split('\t');
      this.weight += pieces.length - 1;
      if (this.weight > ExportLimit.wordParagraphs || this.paragraphs > ExportLimit.wordParagraphs) {
        exportFail(DocumentExportCode.limit);
      }
      this.parts.push(paragraph(pieces, style, i === 0 ? firstProperties : ''));
    }
  }

  /** The body's paragraphs as WordprocessingML. */
  toString(): string {
    return this.parts.join('');
  }
}

function paragraph(pieces: string[], style: string | null, extra: string): string {
  const properties = style || extra ? `<w:pPr>${style ? `<w:pStyle w:val="${style}"/>` : ''}${extra}</w:pPr>` : '';
  if (pieces.length === 1 && pieces[0] === '') return `<w:p>${properties}</w:p>`;
  let run = '<w:r>';
  for (let i = 0; i < pieces.length; i++) {
    if (i > 0) run += '<w:tab/>';
    // A carriage return would be read back as a line feed unless written as a reference.
    if (pieces[i]) run += `<w:t xml:space="preserve">${escapeText(pieces[i]).replace(/\r/g, '&#13;')}</w:t>`;
  }
  return `<w:p>${properties}${run}</w:r></w:p>`;
}

/** The body of the manuscript: title, chapter titles, scene titles and texts in order. */
export function manuscriptBody(manuscript: Manuscript): string {
  const body = new WordBody();
  body.add(manuscript.title, 'Title', '<w:spacing w:before="1440"/>');
  for (const chapter of manuscript.chapters) {
    body.add(chapter.title, 'Heading1', '<w:pageBreakBefore/>');
    for (const scene of chapter.scenes) {
      body.add(scene.title, 'Heading2');
      body.add(scene.text, null);
    }
  }
  return body.toString();
}
