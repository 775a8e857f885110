/** How a part reads once some of its proposed edits are kept. */
import type { ProposalEdit } from './request-record';

/** `text` with `edits` (ordered, not overlapping, offsets in `text`) applied from the last to the first. */
export function textAfterEdits(text: string, edits: readonly ProposalEdit[]): string {
  let out = text;
  for (let i = edits.length - 1; i >= 0; i--) {
    const e = edits[i];
    out = out.slice(0, e.from) + e.replacement + out.slice(e.to);
  }
  return out;
}
