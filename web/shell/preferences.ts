/** Per-device preferences, kept in page-local storage. */
import { FOCUS_MODES, MEASURES, type FocusMode, type Language, type Measure, type WritingFormat } from '../base';

/** Colour theme. */
export type Theme = 'light' | 'dark' | 'sepia' | 'system';
/** Every theme, in the order the settings offer them. */
export const THEMES: readonly Theme[] = ['system', 'light', 'dark', 'sepia'];

/** The whole preference record. */
export interface Preferences {
  language: Language;
  theme: Theme;
  focus: FocusMode;
  format: WritingFormat;
  measure: Measure;
  /** The French typography aid while typing (narrow no-break spaces); off unless stored as true. */
  frenchSpacing: boolean;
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
  frenchSpacing: false,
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
    theme: pick(r.theme, THEMES, DEFAULT_PREFERENCES.theme),
    focus: pick(r.focus, FOCUS_MODES, DEFAULT_PREFERENCES.focus),
    format: r.format === 'fountain' ? 'fountain' : 'prose',
    measure: pick(r.measure, MEASURES, DEFAULT_PREFERENCES.measure),
    frenchSpacing: r.frenchSpacing === true,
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
