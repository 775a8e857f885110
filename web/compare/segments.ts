import { ComparisonLimit } from './limits';

let segmenter: Intl.Segmenter | undefined;

/**
 * Cuts a text into word-level segments (words, runs of spaces, punctuation),
 * which joined give the text back. Answers null past 100,000 segments.
 */
export function wordSegments(text: string): string[] | null {
  segmenter ??= new Intl.Segmenter('und', { granularity: 'word' });
  const segments: string[] = [];
  for (const { segment } of segmenter.segment(text)) {
    if (segments.length === ComparisonLimit.segments) return null;
    segments.push(segment);
  }
  return segments;
}
