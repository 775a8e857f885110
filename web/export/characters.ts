/** Characters each written format cannot hold. */
import { isWellFormed } from '../base';

// XML 1.0 has no place for these; tab, line feed and carriage return are written apart.
const WORD_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;
const SCREENPLAY_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F]/;

/** True when `text` has a surrogate without its partner, which UTF-8 cannot encode. */
export function hasLoneSurrogate(text: string): boolean {
  return !isWellFormed(text);
}

/** True when a Word document can hold every character of `text`. */
export function wordCanHold(text: string): boolean {
  return !WORD_FORBIDDEN.test(text) && !hasLoneSurrogate(text);
}

/** True when the reading copy can hold every character of `text`. */
export function screenplayCanHold(text: string): boolean {
  return !SCREENPLAY_FORBIDDEN.test(text) && !hasLoneSurrogate(text);
}
