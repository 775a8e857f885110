/** Per-device preferences, kept in page-local storage. */

/** Interface language. */
export type Language = 'fr' | 'en';
/** Colour theme. */
export type Theme = 'light' | 'dark' | 'sepia' | 'system';
/** Dimming around the cursor. */
export type FocusMode = 'all' | 'paragraph' | 'zen';
/** Writing presentation. */
export type WritingFormat = 'prose' | 'fountain';
/** Text width in characters. */
export type Measure = 50 | 58 | 66;

/** The whole preference record. */
export interface Preferences {
  language: Language;
  theme: Theme;
  focus: FocusMode;
  format: WritingFormat;
  measure: Measure;
}

/** Storage key of the record. */
export const PREFERENCES_KEY = 'mirl.preferences.v1';

/** The record used when nothing valid is stored. */
export const DEFAULT_PREFERENCES: Readonly<Preferences> = Object.freeze({
  language: 'fr',
  theme: 'light',
  focus: 'all',
  format: 'prose',
  measure: 66,
});

const pick = <T>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;

/** Reads a stored text field by field, falling back to the defaults. */
export function parsePreferences(text: string | null | undefined): Preferences {
  let raw: unknown;
  try {
    raw = text == null ? null : JSON.parse(text);
  } catch {
    return { ...DEFAULT_PREFERENCES };
  }
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return { ...DEFAULT_PREFERENCES };
  const r = raw as Record<string, unknown>;
  return {
    language: r.language === 'en' ? 'en' : 'fr',
    theme: pick(r.theme, ['light', 'dark', 'sepia', 'system'] as const, DEFAULT_PREFERENCES.theme),
    focus: pick(r.focus, ['all', 'paragraph', 'zen'] as const, DEFAULT_PREFERENCES.focus),
    format: r.format === 'fountain' ? 'fountain' : 'prose',
    measure: pick(r.measure, [50, 58, 66] as const, DEFAULT_PREFERENCES.measure),
  };
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The preferences as stored on this device, with the defaults applied. */
export function readPreferences(): Preferences {
  let text: string | null = null;
  try {
    text = storage()?.getItem(PREFERENCES_KEY) ?? null;
  } catch {
    text = null;
  }
  return parsePreferences(text);
}

/** Stores the whole record; answers false when the platform refuses. */
export function writePreferences(prefs: Preferences): boolean {
  try {
    const s = storage();
    if (!s) return false;
    s.setItem(PREFERENCES_KEY, JSON.stringify(prefs));
    return true;
  } catch {
    return false;
  }
}

/** The format an example work imposes as it opens, if any. */
export function forcedFormat(example: string | undefined): WritingFormat | null {
  if (example === 'sintel-draft4-v1') return 'fountain';
  if (example === 'youth-31547-v1') return 'prose';
  return null;
}
