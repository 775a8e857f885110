import type { Language } from '../base';
import type { CopiesPhase } from './manager';

/** Texts of the automatic copies section, in both languages under the same keys. */
export interface CopiesTexts {
  readonly phases: Readonly<Record<CopiesPhase, string>>;
  readonly choose: string;
  readonly allow: string;
  readonly replace: string;
  readonly retry: string;
  readonly stop: string;
  readonly note: string;
  readonly code: string;
  readonly last: string;
  readonly stopped: string;
}

export const COPIES_TEXTS: Readonly<Record<Language, CopiesTexts>> = {
  fr: {
    phases: {
      loading: 'Recherche du dossier…',
      off: '',
      pending: 'Copie à actualiser',
      writing: 'Actualisation de la copie…',
      ready: 'Copie actualisée',
      permission: 'Le dossier n’est pas accessible.',
      failed: 'La copie n’a pas pu être actualisée. Votre texte reste dans Mirl.',
    },
    choose: 'Choisir un dossier…',
    allow: 'Autoriser le dossier',
    replace: 'Choisir un autre dossier…',
    retry: 'Réessayer',
    stop: 'Ne plus actualiser',
    note: 'Une copie chiffrée sera actualisée pendant que cet ouvrage est ouvert. La copie précédente reste disponible. Le code reste séparé des fichiers.',
    code: 'Code d’ouverture',
    last: 'Dernière copie',
    stopped: 'Les fichiers déjà conservés restent dans le dossier.',
  },
  en: {
    phases: {
      loading: 'Looking for the folder…',
      off: '',
      pending: 'Copy awaiting update',
      writing: 'Updating your copy…',
      ready: 'Copy updated',
      permission: 'The folder is not accessible.',
      failed: 'The copy could not be updated. Your text remains in Mirl.',
    },
    choose: 'Choose a folder…',
    allow: 'Allow folder access',
    replace: 'Choose another folder…',
    retry: 'Retry',
    stop: 'Stop updating',
    note: 'An encrypted copy will update while this work is open. The previous copy remains available. Keep the code separate from the files.',
    code: 'Opening code',
    last: 'Last copy',
    stopped: 'Files already saved remain in the folder.',
  },
};

/** The status line: the phase, then the time of the last copy once there is one. */
export function copyStatusText(phase: CopiesPhase, savedAt: number | null, language: Language): string {
  const t = COPIES_TEXTS[language];
  if (savedAt === null) return t.phases[phase];
  const time = new Intl.DateTimeFormat(language, { dateStyle: 'short', timeStyle: 'short' }).format(savedAt);
  return `${t.phases[phase]} · ${t.last} : ${time}`;
}
