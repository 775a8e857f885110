import type { Language } from '../../base';
import { capacityMessage } from '../../model';
import { COPY_TEXTS } from './texts';

/**
 * Where a failure of the copy panels arose: writing or opening a work's copy, adding one, and
 * writing or opening a library copy.
 */
export type CopyFailureContext = 'write' | 'open' | 'restore' | 'workshopWrite' | 'workshopOpen';

/**
 * The text shown for a failure: the archive capacity messages for capacity and size codes (writing
 * or reading), otherwise the text of the context.
 */
export function copyFailureText(error: unknown, language: Language, context: CopyFailureContext): string {
  const capacity = capacityMessage(error, language, context === 'write' || context === 'workshopWrite' ? 'archive' : 'archiveOpen');
  if (capacity !== null) return capacity;
  const t = COPY_TEXTS[language];
  if (context === 'restore') return t.restoreFailed;
  if (context === 'workshopWrite' || context === 'workshopOpen') return t.workshopFailed;
  return t.copyFailed;
}

/** True for the platform's abort error, which the panels answer without a failure text. */
export function isAbort(error: unknown): boolean {
  return error instanceof DOMException ? error.name === 'AbortError' : error instanceof Error && error.name === 'AbortError';
}

const numbers = new Map<Language, Intl.NumberFormat>();
function formatNumber(n: number, language: Language): string {
  let format = numbers.get(language);
  if (!format) numbers.set(language, (format = new Intl.NumberFormat(language)));
  return format.format(n);
}

/** "3 versions conservées", "1 version kept". */
export function versionCountText(count: number, language: Language): string {
  const t = COPY_TEXTS[language];
  return `${formatNumber(count, language)} ${count === 1 ? t.versionKept : t.versionsKept}`;
}

/** "3 ouvrages", "1 work". */
export function workCountText(count: number, language: Language): string {
  const t = COPY_TEXTS[language];
  return `${formatNumber(count, language)} ${count === 1 ? t.work : t.works}`;
}

/** The result of adding a library copy: nothing new, or the number of works added. */
export function worksAddedText(count: number, language: Language): string {
  const t = COPY_TEXTS[language];
  if (count === 0) return t.alreadyThere;
  return `${formatNumber(count, language)} ${count === 1 ? t.workAdded : t.worksAdded}.`;
}

/** One work of a library copy: title, set aside, version count. */
export function workshopLineText(title: string, archived: boolean, versions: number, language: Language): string {
  const t = COPY_TEXTS[language];
  return title + (archived ? t.setAside : '') + t.separator + versionCountText(versions, language);
}

/** The local date and time of a copy, as the interface shows dates. */
export function copyDateText(time: number, language: Language): string {
  return new Intl.DateTimeFormat(language, { dateStyle: 'medium', timeStyle: 'short' }).format(time);
}
