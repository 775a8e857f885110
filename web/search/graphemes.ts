/** Extended grapheme cluster boundaries, asked only where a match would end. */

let segmenter: Intl.Segmenter | undefined;

/**
 * A test of whether an offset of `text` falls between two grapheme clusters
 * (Unicode default rules). Offsets between two code units below U+0300, other
 * than inside CR LF, always do, so prose rarely reaches the segmenter.
 */
export function graphemeBoundaryTest(text: string): (offset: number) => boolean {
  let segments: Intl.Segments | undefined;
  return (offset) => {
    if (offset <= 0 || offset >= text.length) return true;
    const before = text.charCodeAt(offset - 1);
    const after = text.charCodeAt(offset);
    if (before < 0x300 && after < 0x300) return !(before === 0x0d && after === 0x0a);
    segmenter ??= new Intl.Segmenter('und', { granularity: 'grapheme' });
    segments ??= segmenter.segment(text);
    return segments.containing(offset)?.index === offset;
  };
}
