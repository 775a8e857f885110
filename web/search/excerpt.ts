import { SearchLimit } from './limits';

const isHigh = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;

/**
 * The text around a match: 32 code units before it to 64 after it, clipped
 * to the text, without a lone half of a surrogate pair at either end.
 */
export function excerptAround(text: string, from: number, to: number): string {
  let start = Math.max(0, from - SearchLimit.excerptBefore);
  let end = Math.min(text.length, to + SearchLimit.excerptAfter);
  if (start < end && isLow(text.charCodeAt(start))) start++;
  if (end > start && isHigh(text.charCodeAt(end - 1))) end--;
  return text.slice(start, end);
}

/** An excerpt cut into the text before the match, the match and the text after it, for display. */
export function excerptParts(excerpt: string, from: number, matched: string): { before: string; match: string; after: string } {
  // The excerpt starts 32 units before the match, or one later when it dropped a lone surrogate half.
  let at = Math.min(SearchLimit.excerptBefore, from);
  if (excerpt.slice(at, at + matched.length) !== matched && at > 0 && excerpt.slice(at - 1, at - 1 + matched.length) === matched) at--;
  if (excerpt.slice(at, at + matched.length) !== matched) return { before: excerpt, match: '', after: '' };
  return { before: excerpt.slice(0, at), match: matched, after: excerpt.slice(at + matched.length) };
}
