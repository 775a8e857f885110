/** The bounds of a comparison. */
export const enum ComparisonLimit {
  /** Longest text of a request, in UTF-16 code units. */
  textUnits = 2_000_000,
  /** Word segments per text; a longer text gets the overall answer. */
  segments = 100_000,
  /** Edit steps the search looks for before it gives the overall answer. */
  edits = 128,
  /** Elementary steps (diagonals visited, equal segments followed). */
  steps = 500_000,
  /** Parts the page accepts in a reply. */
  parts = 260,
  /** Code units of combined text on one page. */
  pageUnits = 8000,
}

/** Longest wait for the worker's answer. */
export const COMPARISON_TIMEOUT_MS = 15_000;
