/** The chosen match of each open work, waiting for the editor to show its scene. */
import type { RememberedMatch } from './selection';

const waiting = new WeakMap<object, RememberedMatch>();

/** Remembers the match chosen in a work, replacing any earlier one. */
export function rememberMatch(writer: object, match: RememberedMatch): void {
  waiting.set(writer, match);
}

/** The match waiting in a work, if any. */
export function rememberedMatch(writer: object): RememberedMatch | undefined {
  return waiting.get(writer);
}

/** Drops the match waiting in a work (consumed, or another passage was chosen instead). */
export function forgetMatch(writer: object): void {
  waiting.delete(writer);
}
