/**
 * Clusters as the matcher walks them: one code point and every combining mark
 * (Unicode category M) directly after it.
 */

const MARK = /^\p{M}$/u;
let bmpMarks: Uint8Array | undefined;

// One regular-expression test per code point would dominate the walk over a
// long text, so the Basic Multilingual Plane is tabulated once.
function marksTable(): Uint8Array {
  if (bmpMarks) return bmpMarks;
  const table = new Uint8Array(0x10000);
  for (let c = 0x300; c < 0x10000; c++) {
    if (c >= 0xd800 && c <= 0xdfff) continue;
    if (MARK.test(String.fromCharCode(c))) table[c] = 1;
  }
  return (bmpMarks = table);
}

/** Whether a code point is a combining mark (category M). */
export function isCombiningMark(codePoint: number): boolean {
  if (codePoint < 0x300) return false;
  if (codePoint < 0x10000) return marksTable()[codePoint] === 1;
  return MARK.test(String.fromCodePoint(codePoint));
}

/** The code point at `i`, a lone surrogate counting as one unit. */
export function codePointAt(text: string, i: number): number {
  const c = text.charCodeAt(i);
  if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
    const d = text.charCodeAt(i + 1);
    if (d >= 0xdc00 && d <= 0xdfff) return (c - 0xd800) * 0x400 + (d - 0xdc00) + 0x10000;
  }
  return c;
}

/** The end (exclusive) of the cluster that starts at `i`. */
export function clusterEnd(text: string, i: number): number {
  const n = text.length;
  let end = i + (codePointAt(text, i) > 0xffff ? 2 : 1);
  while (end < n) {
    const c = text.charCodeAt(end);
    // Nothing below U+0300 is a mark: the usual case costs one comparison.
    if (c < 0x300) break;
    const cp = codePointAt(text, end);
    if (!isCombiningMark(cp)) break;
    end += cp > 0xffff ? 2 : 1;
  }
  return end;
}

/** Whether `i` falls between the two halves of a surrogate pair. */
export function splitsSurrogatePair(text: string, i: number): boolean {
  if (i <= 0 || i >= text.length) return false;
  const before = text.charCodeAt(i - 1);
  const at = text.charCodeAt(i);
  return before >= 0xd800 && before <= 0xdbff && at >= 0xdc00 && at <= 0xdfff;
}
