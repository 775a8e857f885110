/** Passages of a scene text held as Yjs relative positions, and finding them again after edits. */
import * as Y from 'yjs';
import { fromBase64Url, isBase64Url, isHighSurrogate, isPlainObject, toBase64Url } from '../base';
import { fail, RecordsCode } from './errors';
import { hasExactKeys } from './json';

/** A passage as an entry stores it: both ends as encoded relative positions, and the quoted text. */
export interface Passage {
  readonly start: string;
  readonly end: string;
  readonly quote: string;
}

/** Where a passage lies in the present text, and whether its text is still the quote. */
export interface ResolvedPassage {
  readonly from: number;
  readonly to: number;
  readonly current: boolean;
}

/** Longest quote and selection, in UTF-16 code units. */
export const PASSAGE_MAX_UNITS = 2000;
const POSITION_MAX_CHARS = 128;
const POSITION_MAX_BYTES = 96;

const isPosition = (value: unknown): value is string =>
  typeof value === 'string' && value.length >= 1 && value.length <= POSITION_MAX_CHARS && isBase64Url(value);

/** Checks a stored passage (`MIRL_INVALID_PASSAGE`) and answers a copy. */
export function checkPassage(value: unknown): Passage {
  if (!isPlainObject(value) || !hasExactKeys(value, ['start', 'end', 'quote'])) fail(RecordsCode.invalidPassage);
  const { start, end, quote } = value as Record<string, unknown>;
  if (!isPosition(start) || !isPosition(end) || typeof quote !== 'string' || quote.trim() === '' || quote.length > PASSAGE_MAX_UNITS) {
    fail(RecordsCode.invalidPassage);
  }
  return { start, end, quote: quote as string };
}

const splitsPair = (text: string, at: number) => at > 0 && at < text.length && isHighSurrogate(text.charCodeAt(at - 1));

/**
 * The passage of `text` between `from` and `to`: integers with 0 ≤ from < to ≤ length, at most 2000
 * apart, cutting no surrogate pair, holding more than white space; else `MIRL_INVALID_PASSAGE`.
 */
export function makePassage(text: Y.Text, from: unknown, to: unknown): Passage {
  const content = text.toString();
  if (
    !Number.isSafeInteger(from) ||
    !Number.isSafeInteger(to) ||
    (from as number) < 0 ||
    (from as number) >= (to as number) ||
    (to as number) > content.length ||
    (to as number) - (from as number) > PASSAGE_MAX_UNITS ||
    splitsPair(content, from as number) ||
    splitsPair(content, to as number)
  ) {
    fail(RecordsCode.invalidPassage);
  }
  // The start sticks to the character after it, the end to the character before it.
  const start = toBase64Url(Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(text, from as number, 0)));
  const end = toBase64Url(Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(text, to as number, -1)));
  return checkPassage({ start, end, quote: content.slice(from as number, to as number) });
}

function absolute(encoded: string, text: Y.Text, doc: Y.Doc, assoc: number): number | null {
  const bytes = fromBase64Url(encoded);
  if (bytes.length > POSITION_MAX_BYTES) return null;
  const relative = Y.decodeRelativePosition(bytes);
  // Scene texts are never top-level types; resolving a top-level name would create it in the document.
  if (relative.tname !== null) return null;
  const position = Y.createAbsolutePositionFromRelativePosition(relative, doc, false);
  if (!position || position.type !== text || position.assoc !== assoc) return null;
  return position.index;
}

/** Finds a passage in `text` of `doc`; null when either end does not decode or no longer lies in it, in order. */
export function resolvePassage(passage: Passage, text: Y.Text, doc: Y.Doc): ResolvedPassage | null {
  try {
    const from = absolute(passage.start, text, doc, 0);
    const to = absolute(passage.end, text, doc, -1);
    if (from === null || to === null || !(from >= 0 && from < to && to <= text.length)) return null;
    return { from, to, current: text.toString().slice(from, to) === passage.quote };
  } catch {
    // Bytes that are not a relative position, however they fail to decode.
    return null;
  }
}
