/** Text with its emphasis: the printed characters and the spans that style them. */

/** The elements emphasis is written with. */
export type EmphasisTag = 'em' | 'strong' | 'u';

/** A styled range [start, end) of the printed text, in code units. */
export interface Span {
  start: number;
  end: number;
  /** Outermost first: bold italic is strong holding em. */
  tags: readonly EmphasisTag[];
}

/** Printed characters with properly nested spans, ordered by start then outermost first. */
export interface StyledText {
  text: string;
  spans: readonly Span[];
}

/** Plain text with no emphasis. */
export function plain(text: string): StyledText {
  return { text, spans: [] };
}
