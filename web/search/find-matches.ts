/** The matcher of the search worker. */
import { clusterEnd, codePointAt, isCombiningMark, splitsSurrogatePair } from './clusters';
import { graphemeBoundaryTest } from './graphemes';
import { failureTable } from './kmp';
import { SearchLimit } from './limits';
import { clusterNormaliser, normaliseText } from './normalise';
import type { MatchRange, MatchReply, MatchRequest } from './protocol';

/** Whether a request is one the matcher answers. */
export function isValidMatchRequest(request: unknown): request is MatchRequest {
  if (typeof request !== 'object' || request === null) return false;
  const { text, query, from, caseSensitive, limit } = request as Record<string, unknown>;
  if (typeof text !== 'string' || typeof query !== 'string' || typeof caseSensitive !== 'boolean') return false;
  if (query.length === 0 || query.length > SearchLimit.query) return false;
  if (!Number.isSafeInteger(from) || (from as number) < 0 || (from as number) > text.length) return false;
  if (!Number.isSafeInteger(limit) || (limit as number) < 1 || (limit as number) > SearchLimit.workerMatches) return false;
  const start = from as number;
  if (splitsSurrogatePair(text, start)) return false;
  // Starting on an accent would let a query match a letter's marks without the letter.
  if (start > 0 && start < text.length && isCombiningMark(codePointAt(text, start))) return false;
  return true;
}

/**
 * Finds up to `limit` matches of the query in the text, comparing normalised
 * units with one Knuth–Morris–Pratt pass. Each cluster is normalised on its
 * own, and a match must begin at the first unit of a cluster's normal form and
 * end at the last unit of one, so it never takes a letter without its accents.
 * Its ends must also fall between grapheme clusters: a match inside an emoji
 * sequence or a flag could not be replaced, and would fail a whole replacement.
 * Matches never overlap.
 */
export function findMatches(request: unknown): MatchReply {
  if (!isValidMatchRequest(request)) return { error: true };
  const { text, from, caseSensitive, limit } = request;
  const pattern = normaliseText(request.query, caseSensitive);
  const m = pattern.length;
  const fail = failureTable(pattern);
  const normalise = clusterNormaliser(caseSensitive);
  // For the last m units: where their cluster starts and whether each was the
  // first unit of its cluster's normal form.
  const ringStart = new Int32Array(m);
  const ringFirst = new Uint8Array(m);
  const matches: MatchRange[] = [];
  const isBoundary = graphemeBoundaryTest(text);
  const n = text.length;
  let state = 0;
  let u = 0;
  let i = from;
  while (i < n) {
    const start = i;
    const c = text.charCodeAt(i);
    let end: number;
    let form: string | null = null;
    let unit = c;
    if (c < 0x80 && (i + 1 >= n || text.charCodeAt(i + 1) < 0x300)) {
      // Plain ASCII with no mark after it: its own normal form, bar the case.
      end = i + 1;
      if (!caseSensitive && c >= 0x41 && c <= 0x5a) unit = c | 0x20;
    } else {
      end = clusterEnd(text, i);
      form = normalise(text.slice(start, end));
    }
    const units = form === null ? 1 : form.length;
    for (let j = 0; j < units; j++) {
      if (form !== null) unit = form.charCodeAt(j);
      while (state > 0 && pattern.charCodeAt(state) !== unit) state = fail[state - 1];
      if (pattern.charCodeAt(state) === unit) state++;
      const slot = u % m;
      ringStart[slot] = start;
      ringFirst[slot] = j === 0 ? 1 : 0;
      u++;
      if (state === m) {
        // The pattern's first unit is the oldest of the last m units.
        const first = u % m;
        if (ringFirst[first] === 1 && j === units - 1 && isBoundary(ringStart[first]) && isBoundary(end)) {
          matches.push({ from: ringStart[first], to: end });
          if (matches.length >= limit) return { matches };
          state = 0;
        } else {
          state = fail[m - 1];
        }
      }
    }
    i = end;
  }
  return { matches };
}
