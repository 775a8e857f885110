/** What the page and the search worker say to each other. */

/** One request to the search worker: the matches of `query` in `text` from `from`. */
export interface MatchRequest {
  readonly text: string;
  readonly query: string;
  /** Offset in UTF-16 code units where the search starts. */
  readonly from: number;
  readonly caseSensitive: boolean;
  /** Greatest number of matches wanted. */
  readonly limit: number;
}

/** One match: offsets into the request's text, `to` exclusive. */
export interface MatchRange {
  readonly from: number;
  readonly to: number;
}

/** The worker's answer: the matches in text order, or a refusal. */
export type MatchReply = { readonly matches: readonly MatchRange[] } | { readonly error: true };

/**
 * Checks a reply from the worker against the request it answers: a list of
 * at most `limit` ranges, inside the text from `from` on, in order and apart.
 * Answers the ranges, or null when the reply is not one.
 */
export function checkMatchReply(reply: unknown, request: MatchRequest): MatchRange[] | null {
  if (typeof reply !== 'object' || reply === null || !Object.hasOwn(reply, 'matches')) return null;
  const matches = (reply as { matches: unknown }).matches;
  if (!Array.isArray(matches) || matches.length > request.limit) return null;
  const ranges: MatchRange[] = [];
  let end = request.from;
  for (const m of matches as unknown[]) {
    if (typeof m !== 'object' || m === null) return null;
    const { from, to } = m as { from: unknown; to: unknown };
    if (!Number.isSafeInteger(from) || !Number.isSafeInteger(to)) return null;
    const f = from as number;
    const t = to as number;
    if (f < end || t <= f || t > request.text.length) return null;
    ranges.push({ from: f, to: t });
    end = t;
  }
  return ranges;
}
