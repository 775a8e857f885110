/** The bounds of searching and replacing. */
export const enum SearchLimit {
  /** Longest query, in UTF-16 code units (the field stops at the same length). */
  query = 256,
  /** Most matches one worker request may ask for. */
  workerMatches = 5001,
  /** Results on one page of the search panel. */
  pageSize = 40,
  /** Most matches a replacement may change. */
  replacements = 5000,
  /** Longest replacement text. */
  replacementText = 1000,
  /** Code units of context before a match in its excerpt. */
  excerptBefore = 32,
  /** Code units of context after a match in its excerpt. */
  excerptAfter = 64,
}

/** Wait after the last change of the query, case flag, cursor or revision before searching. */
export const SEARCH_DELAY_MS = 250;

/** Longest wait for the worker's answer about one scene. */
export const SCENE_TIMEOUT_MS = 15_000;
