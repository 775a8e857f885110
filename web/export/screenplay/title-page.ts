import { exportFail, DocumentExportCode } from '../errors';
import type { TitlePage } from './source';

const OPENING = /^(?:title|credit|author|authors|source|contact|draft date):/i;
const KEY_LINE = /^([\p{L}\p{N}_ ]+):(.*)$/u;
const CONTINUATION = /^(?: {3}|\t)/;
const BLOCK_OF: ReadonlyMap<string, keyof TitlePage> = new Map([
  ['title', 'main'],
  ['credit', 'main'],
  ['author', 'main'],
  ['authors', 'main'],
  ['source', 'main'],
  ['contact', 'contact'],
  ['draft date', 'contact'],
]);

/** True when a scene's first line opens a title page. */
export function opensTitlePage(firstLine: string): boolean {
  return OPENING.test(firstLine);
}

/**
 * Reads the title page at the start of `lines` (up to the first empty line)
 * and answers it with the number of lines it took, the empty line included.
 * `MIRL_SCREENPLAY_SYNTAX` for an unknown key or a stray unindented line.
 */
export function readTitlePage(lines: readonly string[]): { page: TitlePage; consumed: number } {
  const page: TitlePage = { main: [], contact: [] };
  let block: keyof TitlePage = 'main';
  let i = 0;
  for (; i < lines.length && lines[i] !== ''; i++) {
    const line = lines[i];
    let value: string;
    // Indented lines continue the value above, even when they hold a colon ("   Tel: …").
    if (i > 0 && CONTINUATION.test(line)) {
      value = line.trim();
    } else {
      const m = KEY_LINE.exec(line);
      const found = m ? BLOCK_OF.get(m[1].trim().toLowerCase()) : undefined;
      if (!m || !found) exportFail(DocumentExportCode.syntax);
      block = found;
      value = m[2].trim();
    }
    if (value !== '') page[block].push(value);
  }
  return { page, consumed: i < lines.length ? i + 1 : i };
}
