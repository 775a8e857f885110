import { exportFail, DocumentExportCode } from '../errors';
import { ExportLimit } from '../limits';
import type { ExportLanguage } from '../types';
import { utf8Length, writeUtf8 } from '../utf8';
import { escapeText } from '../xml';
import type { PrintedLine } from './lines';
import type { Page } from './pages';
import { SCREENPLAY_STYLE } from './style-sheet';

/** The policy the copy carries, so a saved copy opened anywhere runs nothing and loads nothing. */
export const READING_COPY_POLICY = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

/** The title page's printed lines. */
export interface PrintedTitlePage {
  main: PrintedLine[];
  contact: PrintedLine[];
}

function line(l: PrintedLine): string {
  const number = l.number === undefined ? '' : `<span class="scene-number">${escapeText(l.number)}</span>`;
  return `<p class="${l.kind}">${number}${l.html}${number}</p>`;
}

/**
 * The reading copy as UTF-8 HTML: the title page, then one section per page,
 * numbered from the second. `MIRL_EXPORT_LIMIT` past the output limit.
 */
export function screenplayDocument(title: string, language: ExportLanguage, titlePage: PrintedTitlePage, pages: readonly Page[]): Uint8Array {
  const out: string[] = [
    '<!DOCTYPE html>\n',
    `<html lang="${language}"><head><meta charset="utf-8">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<meta http-equiv="Content-Security-Policy" content="${READING_COPY_POLICY}">`,
    `<title>${escapeText(title)}</title>`,
    `<style>\n${SCREENPLAY_STYLE}\n</style></head>\n`,
    '<body style="margin:0"><main class="screenplay-paper">\n<section class="title-page">',
  ];
  for (const l of titlePage.main) out.push(line(l));
  if (titlePage.contact.length) {
    out.push('<div class="contact">');
    for (const l of titlePage.contact) out.push(line(l));
    out.push('</div>');
  }
  out.push('</section>\n');
  pages.forEach((page, i) => {
    out.push('<section class="script-page">');
    if (i > 0) out.push(`<p class="page-number">${i + 1}.</p>`);
    for (const row of page.rows) {
      if (row.type === 'line') out.push(line(row.line));
      else out.push('<div class="dual"><div>', ...row.left.map(line), '</div><div>', ...row.right.map(line), '</div></div>');
    }
    out.push('</section>\n');
  });
  out.push('</main></body></html>\n');
  let size = 0;
  for (const piece of out) size += utf8Length(piece);
  if (size > ExportLimit.outputBytes) exportFail(DocumentExportCode.limit);
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const piece of out) at += writeUtf8(bytes, at, piece);
  return bytes;
}
