/** What the page and the comparison worker say to each other. */

/** The kind of one part of a comparison. */
export type PartKind = 'equal' | 'added' | 'removed';

/** A run of text that is in both versions, only in the current one, or only in the earlier one. */
export interface ComparisonPart {
  readonly kind: PartKind;
  readonly text: string;
}

/** The parts of a comparison; `detailed` is false for the overall answer. */
export interface ComparisonResult {
  readonly detailed: boolean;
  readonly parts: readonly ComparisonPart[];
}

/** One request: the scene's text at the version and its current text. */
export interface ComparisonRequest {
  readonly version: 1;
  readonly before: string;
  readonly after: string;
}

/** The worker's answer. */
export type ComparisonReply = { readonly version: 1; readonly result: ComparisonResult } | { readonly error: true };
