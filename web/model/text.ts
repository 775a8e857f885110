import { isHighSurrogate, isWellFormed } from '../base';
import { Limit } from './layout';


/** True for a string that is not blank after trimming and at most 160 units long. */
export function isValidTitle(value: unknown): value is string {
  return typeof value === 'string' && value.length <= Limit.title && value.trim() !== '';
}

/** True when the string holds no NUL and no unpaired surrogate. */
export function isClean(value: string): boolean {
  return !value.includes('\0') && isWellFormed(value);
}

/** A clean valid title. */
export function isCleanTitle(value: unknown): value is string {
  return isValidTitle(value) && isClean(value);
}

/**
 * The first `max` code units of `value`, dropping a high surrogate the cut
 * would leave without its partner.
 */
export function cutUnits(value: string, max: number): string {
  if (value.length <= max) return value;
  const cut = value.slice(0, Math.max(0, max));
  return isHighSurrogate(cut.charCodeAt(cut.length - 1)) ? cut.slice(0, -1) : cut;
}

/** Trimmed and cut to the title limit. */
export function normalizeTitle(value: string): string {
  return cutUnits(value.trim(), Limit.title).trimEnd();
}

/** Code-unit order, the order used for every tie-break of the model. */
export function compareUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** A record without prototype, so that any id is an ordinary own key. */
export function emptyRecord<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}

/** True for a non-null, non-array object. */
export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Titles made unique for reading. Every title shared by several entries gets
 * " (k)" (entries taken in code-unit order of their keys, k counting from 1
 * per title), the base cut to leave room for the suffix, skipping candidates
 * that already occur among all titles, including those assigned so far.
 */
export function disambiguate(entries: ReadonlyArray<{ key: string; title: string }>): Map<string, string> {
  const result = new Map<string, string>();
  const counts = new Map<string, number>();
  for (const { key, title } of entries) {
    result.set(key, title);
    counts.set(title, (counts.get(title) ?? 0) + 1);
  }
  const shared = entries.filter((e) => (counts.get(e.title) ?? 0) > 1);
  if (shared.length === 0) return result; // fast path: the usual case
  shared.sort((a, b) => compareUnits(a.key, b.key));
  const taken = new Set(counts.keys());
  const nextK = new Map<string, number>();
  for (const { key, title } of shared) {
    let k = nextK.get(title) ?? 1;
    let candidate: string;
    do {
      const suffix = ` (${k})`;
      candidate = cutUnits(title, Limit.title - suffix.length) + suffix;
      k += 1;
    } while (taken.has(candidate));
    nextK.set(title, k);
    taken.add(candidate);
    result.set(key, candidate);
  }
  return result;
}
