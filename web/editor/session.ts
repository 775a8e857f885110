/** The session counter: words written since the workspace opened, against an optional goal. */
import type * as Y from 'yjs';
import type { SceneView } from '../model';
import { editorTexts } from './texts';
import { countForm, type Language } from '../base';

/** Held by the workspace for as long as it lives; never stored. */
export interface SessionState {
  /** The work's word count when the workspace was built. */
  baseline: number;
  /** When the workspace was built (ms since 1970). */
  started: number;
  /** The text typed in the goal field. */
  goal: string;
}

const MAX_GOAL = 100_000;

/** Empty, or one to six digits whose value lies between 1 and 100000. */
export function isValidGoal(goal: string): boolean {
  if (goal === '') return true;
  if (!/^[0-9]{1,6}$/.test(goal)) return false;
  const value = Number(goal);
  return value >= 1 && value <= MAX_GOAL;
}

const formats = new Map<Language, Intl.NumberFormat>();

/** The number format of a language, made once: counters redraw as the author types. */
export function numberFormat(language: Language): Intl.NumberFormat {
  let format = formats.get(language);
  if (!format) formats.set(language, (format = new Intl.NumberFormat(language)));
  return format;
}

/** A number formatted for the language, with a plus sign when positive. */
export function formatSigned(value: number, language: Language): string {
  return (value > 0 ? '+' : '') + numberFormat(language).format(value);
}

/** The counter button's text: the signed delta, the goal when there is a valid one, then "mots"/"words". */
export function counterText(delta: number, goal: string, language: Language): string {
  const number = numberFormat(language);
  const valid = goal !== '' && isValidGoal(goal);
  const target = valid ? ` / ${number.format(Number(goal))}` : '';
  // The noun agrees with the number it follows: the goal when there is one.
  return `${formatSigned(delta, language)}${target} ${countForm(language, valid ? Number(goal) : delta, editorTexts[language].words)}`;
}

/** Whole minutes from `started` to `now`, never negative. */
export function elapsedMinutes(started: number, now: number): number {
  return Math.max(0, Math.floor((now - started) / 60_000));
}

/** The text an editor shows and its running count. */
export interface LiveCount {
  text: Y.Text;
  count: number;
}

/**
 * The work's word count: the sum over its active scenes, taking the editor's
 * running count for the text it is bound to and the cached count otherwise.
 */
export function workWordCount(
  scenes: readonly SceneView[],
  cached: (text: Y.Text) => number,
  live: LiveCount | null,
): number {
  let total = 0;
  for (const s of scenes) {
    if (s.trashed) continue;
    total += live && live.text === s.text ? live.count : cached(s.text);
  }
  return total;
}
