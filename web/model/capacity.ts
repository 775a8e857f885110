import type { Language } from '../base';
import { ErrorCode, fail } from './errors';
import { Limit } from './layout';
import type { CapacityCounts, WorkView } from './types';

/**
 * The capacity rule: at most 2000 chapters and 10000 scenes (trashed scenes
 * count). `proposed` is refused with `MIRL_WORK_CAPACITY` only where it is
 * above a limit and above the current count of `view`, so that a work already
 * over a limit (after a merge) may keep or lower its counts.
 */
export function checkCapacity(view: WorkView, proposed: CapacityCounts): void {
  const { chapters, scenes } = proposed;
  if (!isCount(chapters) || !isCount(scenes)) throw new Error('Capacity counts must be non-negative safe integers.');
  if (
    (chapters > Limit.chapters && chapters > view.chapters.length) ||
    (scenes > Limit.scenes && scenes > view.scenes.length)
  ) {
    fail(ErrorCode.workCapacity);
  }
}

/** The current totals of a work, as the capacity rule counts them. */
export function workCounts(view: WorkView): CapacityCounts {
  return { chapters: view.chapters.length, scenes: view.scenes.length };
}

/** Checks capacity for `chapters` more chapters and `scenes` more scenes. */
export function checkGrowth(view: WorkView, chapters: number, scenes: number): void {
  checkCapacity(view, { chapters: view.chapters.length + chapters, scenes: view.scenes.length + scenes });
}

function isCount(n: unknown): n is number {
  return Number.isSafeInteger(n) && (n as number) >= 0;
}

/** Where a capacity refusal arose; each context has its own message. */
export type CapacityContext = 'change' | 'import' | 'restore' | 'sync' | 'pairing' | 'archive' | 'archiveOpen';

/** The capacity messages, per context and language (typographic apostrophes kept). */
export const CAPACITY_MESSAGES: Readonly<Record<CapacityContext, Readonly<Record<Language, string>>>> = {
  change: {
    fr: 'Ce changement dépasse la capacité de cet ouvrage. Votre manuscrit n’a pas été modifié.',
    en: 'This change exceeds this work’s capacity. Your manuscript has not been changed.',
  },
  import: {
    fr: 'Cet ajout dépasse la capacité de cet ouvrage. Rien n’a été importé. Vous pouvez importer ce texte dans un nouvel ouvrage depuis la Bibliothèque.',
    en: 'This addition exceeds this work’s capacity. Nothing was imported. You can import this text into a new work from the Library.',
  },
  restore: {
    fr: 'Cette restauration dépasse la capacité de cet ouvrage. Le manuscrit actuel n’a pas été modifié.',
    en: 'This restoration exceeds this work’s capacity. The current manuscript has not been changed.',
  },
  sync: {
    fr: 'Ces changements dépassent la capacité de cet ouvrage. Ils n’ont pas été intégrés. Votre copie reste intacte ; la synchronisation est inachevée. Ne supprimez aucune des copies.',
    en: 'These changes exceed this work’s capacity. They have not been merged. Your copy remains intact; synchronization is incomplete. Do not delete either copy.',
  },
  pairing: {
    fr: 'L’ouvrage reçu dépasse la capacité admise. Il n’a pas été ouvert. Votre ouvrage actuel reste disponible.',
    en: 'The received work exceeds the supported capacity. It has not been opened. Your current work remains available.',
  },
  archive: {
    fr: 'La copie complète dépasse la capacité admise. Aucun fichier de récupération complet n’a été créé. Votre ouvrage reste disponible sur cet appareil.',
    en: 'The complete copy exceeds the supported capacity. No complete recovery file was created. Your work remains available on this device.',
  },
  archiveOpen: {
    fr: 'Cette copie dépasse la capacité admise. Elle n’a pas été ouverte. Vos ouvrages actuels restent disponibles.',
    en: 'This copy exceeds the supported capacity. It has not been opened. Your current works remain available.',
  },
};

/**
 * The message for a capacity refusal in `context`, or, in the two archive contexts, for an
 * archive too large; null for any other error.
 */
export function capacityMessage(error: unknown, language: Language, context: CapacityContext): string | null {
  const code = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const archiveContext = context === 'archive' || context === 'archiveOpen';
  if (code === ErrorCode.workCapacity || (archiveContext && (code === 'MIRL_ARCHIVE_TOO_LARGE' || code === 'MIRL_WORKSHOP_TOO_LARGE')))
    return CAPACITY_MESSAGES[context][language];
  return null;
}
