import type { Language } from '../../base';

const dates = new Map<Language, Intl.DateTimeFormat>();
const numbers = new Map<Language, Intl.NumberFormat>();

/** A device time as the interface shows dates: medium date, short time. */
export function formatDate(time: number, language: Language): string {
  let format = dates.get(language);
  if (!format) dates.set(language, (format = new Intl.DateTimeFormat(language, { dateStyle: 'medium', timeStyle: 'short' })));
  return format.format(time);
}

/** A count in the interface language. */
export function formatNumber(n: number, language: Language): string {
  let format = numbers.get(language);
  if (!format) numbers.set(language, (format = new Intl.NumberFormat(language)));
  return format.format(n);
}

/** The two-letter token of a name: its first two characters, upper-cased. */
export function nameToken(name: string): string {
  return [...name].slice(0, 2).join('').toUpperCase();
}
