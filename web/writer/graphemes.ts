/** Grapheme cluster boundaries by the Unicode default rules (no locale tailoring). */

let segmenter: Intl.Segmenter | undefined;

/**
 * Returns a test of whether a UTF-16 offset of `text` falls between two grapheme clusters.
 * The segments are built once per text and looked up locally for each offset.
 */
export function graphemeBoundaries(text: string): (offset: number) => boolean {
  segmenter ??= new Intl.Segmenter('und', { granularity: 'grapheme' });
  const segments = segmenter.segment(text);
  return (offset) => {
    if (offset === 0 || offset === text.length) return true;
    if (offset < 0 || offset > text.length) return false;
    return segments.containing(offset)?.index === offset;
  };
}
