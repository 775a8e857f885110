/** Strict validation of the model's reply into a proposal. */
import { isPlainObject } from '../base';
import { graphemeBoundaries } from '../writer';
import { AssistanceCode, refuse } from './errors';
import { AssistanceLimit } from './limits';
import type { AssistanceRequestRecord, Observation, ObservationKind, Proposal, ProposalEdit } from './request-record';
import { isTextOf } from './text-rules';

const KINDS: readonly string[] = ['language', 'continuity', 'style'] satisfies readonly ObservationKind[];

const invalid = (): never => refuse(AssistanceCode.invalidProposal);

function exactKeys(value: Record<string, unknown>, keys: readonly string[]): boolean {
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((k) => Object.hasOwn(value, k));
}

/**
 * Checks `reply` against the request it answers and answers the frozen proposal: exactly
 * `requestId` (this request's id), `observations` (at most 40, each on a part of the request,
 * non-blank) and `edits` (at most 100, each on a writable scene part, with offsets on grapheme
 * boundaries of that part's text, in order and without overlap; an insertion occupies one unit, so
 * two insertions at one point are refused). `MIRL_INVALID_PROPOSAL`, or `MIRL_ASSISTANCE_LIMIT`
 * when the texts together pass 256000 units.
 */
export function readProposal(request: AssistanceRequestRecord, reply: unknown): Proposal {
  if (!isPlainObject(reply) || !exactKeys(reply, ['requestId', 'observations', 'edits'])) return invalid();
  const { requestId, observations, edits } = reply;
  if (requestId !== request.id) return invalid();
  if (!Array.isArray(observations) || observations.length > AssistanceLimit.observations) return invalid();
  if (!Array.isArray(edits) || edits.length > AssistanceLimit.edits) return invalid();
  const parts = new Map(request.parts.map((p) => [p.id, p]));
  let total = 0;

  const kept: Observation[] = (observations as unknown[]).map((o) => {
    if (!isPlainObject(o) || !exactKeys(o, ['kind', 'partId', 'text'])) return invalid();
    const { kind, partId, text } = o;
    if (!KINDS.includes(kind as string) || typeof partId !== 'string' || !parts.has(partId)) return invalid();
    if (!isTextOf(text, AssistanceLimit.observation) || text.trim() === '') return invalid();
    total += text.length;
    return Object.freeze({ kind: kind as ObservationKind, partId, text });
  });

  const ends = new Map<string, number>();
  const boundaries = new Map<string, (offset: number) => boolean>();
  const changes: ProposalEdit[] = (edits as unknown[]).map((e) => {
    if (!isPlainObject(e) || !exactKeys(e, ['partId', 'from', 'to', 'replacement'])) return invalid();
    const { partId, from, to, replacement } = e;
    const part = typeof partId === 'string' ? parts.get(partId) : undefined;
    if (!part || part.kind !== 'scene' || !part.writable) return invalid();
    if (!isTextOf(replacement, AssistanceLimit.replacement)) return invalid();
    if (!Number.isSafeInteger(from) || !Number.isSafeInteger(to)) return invalid();
    const start = from as number;
    const end = to as number;
    if (start < 0 || end < start || end > part.text.length) return invalid();
    if (start < (ends.get(part.id) ?? 0)) return invalid();
    let boundary = boundaries.get(part.id);
    if (!boundary) boundaries.set(part.id, (boundary = graphemeBoundaries(part.text)));
    if (!boundary(start) || !boundary(end)) return invalid();
    // An insertion counts as ending one unit after its point.
    ends.set(part.id, end === start ? start + 1 : end);
    total += replacement.length;
    return Object.freeze({ partId: part.id, from: start, to: end, replacement });
  });

  if (total > AssistanceLimit.proposalText) refuse(AssistanceCode.limit);
  return Object.freeze({ requestId: request.id, observations: Object.freeze(kept), edits: Object.freeze(changes) });
}
