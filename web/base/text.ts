/** UTF-16 facts about text: surrogate halves. */

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/** True when the text holds no surrogate half without its partner. */
export function isWellFormed(value: string): boolean {
  return !LONE_SURROGATE.test(value);
}

/** True for the first half of a surrogate pair: a cut just after it would split a character. */
export function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}
