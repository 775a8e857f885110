/** Grapheme clusters and the character cells each takes on a screenplay page. */

const ZERO = /^[\p{M}\u200D\uFE0F]+$/u;
const WIDE =
  /[\p{Extended_Pictographic}\p{Emoji_Presentation}\u20E3\u1100-\u115F\u2E80-\uA4CF\uAC00-\uD7A3\uFF01-\uFF60\uFFE0-\uFFE6]/u;
const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;
const SPACE = /^\s+$/u;

/** Cells of one grapheme cluster: 0 for marks and joiners alone, 2 for emoji and wide characters, 1 otherwise. */
export function clusterCells(cluster: string): number {
  // Below the copyright sign every character is a plain one-cell letter or sign.
  if (cluster.length === 1 && cluster.charCodeAt(0) < 0xa9) return 1;
  if (ZERO.test(cluster)) return 0;
  return WIDE.test(cluster) ? 2 : 1;
}

let segmenter: Intl.Segmenter | null = null;
// Walking the segments of one long string slows down with its length in some
// engines, so text is segmented a window at a time.
const WINDOW = 1024;

/**
 * Calls `visit` for each grapheme cluster of `text` in order with its start,
 * its cells and whether it is white space; stops when `visit` answers false.
 */
export function forEachCluster(text: string, visit: (start: number, cells: number, space: boolean) => boolean | void): void {
  // Printable ASCII is one cluster per character, one cell each.
  if (PRINTABLE_ASCII.test(text)) {
    for (let i = 0; i < text.length; i++) if (visit(i, 1, text.charCodeAt(i) === 0x20) === false) return;
    return;
  }
  segmenter ??= new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  let from = 0;
  let size = WINDOW;
  while (from < text.length) {
    const end = Math.min(text.length, from + size);
    const last = end === text.length;
    const found: { segment: string; index: number }[] = [];
    for (const { segment, index } of segmenter.segment(text.slice(from, end))) found.push({ segment, index });
    // The window's last cluster may go on past it: it is read again at the start of the next.
    const keep = last ? found.length : found.length - 1;
    if (keep === 0) {
      size *= 2;
      continue;
    }
    for (let k = 0; k < keep; k++) {
      const { segment, index } = found[k];
      if (visit(from + index, clusterCells(segment), SPACE.test(segment)) === false) return;
    }
    from = last ? text.length : from + found[keep].index;
    size = WINDOW;
  }
}

/** Cells of a whole text. */
export function textCells(text: string): number {
  let n = 0;
  forEachCluster(text, (_, cells) => {
    n += cells;
  });
  return n;
}
