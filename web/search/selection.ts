/** The passage a chosen result leads to, remembered until the editor shows its scene. */

/** A chosen match and the revision its result was found at. */
export interface RememberedMatch {
  readonly sceneId: string;
  readonly from: number;
  readonly to: number;
  /** The matched text, to check that it is still in place. */
  readonly text: string;
  readonly revision: number;
}

/**
 * The range to reveal once the editor shows the scene, or null when the work
 * moved since the result was found or the passage is no longer where it was
 * (the author is then told to search again).
 */
export function rememberedRange(match: RememberedMatch, sceneId: string, revision: number, sceneText: string): { anchor: number; head: number } | null {
  if (match.sceneId !== sceneId || match.revision !== revision) return null;
  if (sceneText.slice(match.from, match.to) !== match.text) return null;
  return { anchor: match.from, head: match.to };
}
