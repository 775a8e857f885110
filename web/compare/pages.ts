/** Pages of 8000 code units over a text or over the combined text of a comparison. */
import { ComparisonLimit } from './limits';
import type { ComparisonPart } from './protocol';

const isHigh = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;

/**
 * The cut points of a text of `length` units read through `unitAt`: the
 * multiples of the page size, each moved one unit back when it would fall
 * just after the first half of a surrogate pair. The first is 0, the last the length.
 */
export function pageCuts(length: number, unitAt: (offset: number) => number, size: number = ComparisonLimit.pageUnits): number[] {
  const count = Math.ceil(length / size);
  const cuts = [0];
  for (let p = 1; p < count; p++) {
    let cut = p * size;
    if (isHigh(unitAt(cut - 1)) && isLow(unitAt(cut))) cut--;
    cuts.push(cut);
  }
  if (count > 0) cuts.push(length);
  return cuts;
}

/** The pages of one text (none for an empty text). */
export function textPages(text: string, size: number = ComparisonLimit.pageUnits): string[] {
  const cuts = pageCuts(text.length, (i) => text.charCodeAt(i), size);
  const pages: string[] = [];
  for (let p = 0; p + 1 < cuts.length; p++) pages.push(text.slice(cuts[p], cuts[p + 1]));
  return pages;
}

/** The pages of a comparison: on each, the piece of every part that falls on it. */
export function comparisonPages(parts: readonly ComparisonPart[], size: number = ComparisonLimit.pageUnits): ComparisonPart[][] {
  const combined = parts.map((p) => p.text).join('');
  const cuts = pageCuts(combined.length, (i) => combined.charCodeAt(i), size);
  const pages: ComparisonPart[][] = [];
  let partIndex = 0;
  let partStart = 0;
  for (let p = 0; p + 1 < cuts.length; p++) {
    const [from, to] = [cuts[p], cuts[p + 1]];
    const page: ComparisonPart[] = [];
    // Parts are in order: resume from the one the previous page ended in.
    while (partIndex < parts.length) {
      const part = parts[partIndex];
      const partEnd = partStart + part.text.length;
      const start = Math.max(from, partStart);
      const end = Math.min(to, partEnd);
      if (start < end) page.push({ kind: part.kind, text: part.text.slice(start - partStart, end - partStart) });
      if (partEnd > to) break;
      partStart = partEnd;
      partIndex++;
    }
    pages.push(page);
  }
  return pages;
}
