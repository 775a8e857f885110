/** The file name of an export, built from the work's title. */
import { cutUnits } from '../model';

const WHITE = /[\s\u0085]/u;
const FORBIDDEN = /[<>:/\\|?*"\u0000-\u001f\u007f-\u009f]/gu;

function trimEnd(text: string): string {
  let end = text.length;
  while (end > 0 && (text[end - 1] === '.' || WHITE.test(text[end - 1]))) end--;
  return text.slice(0, end);
}

/** A name that any saving route accepts: at most 160 UTF-8 bytes with the extension. */
export function exportFileName(title: string, extension: string): string {
  let name = title.replace(/^[\s\u0085]+/u, '');
  name = name.replace(FORBIDDEN, '_').replace(/\.{2,}/g, '_');
  name = trimEnd(name);
  const budget = 159 - new TextEncoder().encode(extension).length;
  let kept = '';
  let bytes = 0;
  for (const ch of name) {
    const size = new TextEncoder().encode(ch).length;
    if (bytes + size > budget) break;
    kept += ch;
    bytes += size;
  }
  kept = trimEnd(kept);
  return `${kept || 'manuscrit'}.${extension}`;
}

const READING_COPY_FORBIDDEN = /[<>:/\\|?*"\u0000-\u001f]/gu;

/**
 * The printable reading copy's file name: the title with the characters file
 * systems refuse replaced, cut to 100 units, then the export name rule.
 */
export function readingCopyFileName(title: string): string {
  let base = cutUnits(title.replace(READING_COPY_FORBIDDEN, '_'), 100).replace(/[. ]+$/u, '');
  if (base === '') base = 'scenario';
  return exportFileName(base, 'html');
}
