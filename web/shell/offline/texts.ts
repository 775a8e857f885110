/** Texts of the about panel and the offline shell, in both languages under the same keys. */
import type { Language } from '../../base';

const fr = {
  tagline: 'Votre atelier d’écriture.',
  packagedOffline: 'Votre écriture reste disponible hors ligne.',
  updatesAutomatic: 'Les mises à jour se préparent automatiquement et s’appliquent à la prochaine ouverture.',
  offlineStates: {
    preparing: 'Préparation de l’accès hors ligne…',
    ready: 'L’atelier s’ouvre aussi sans connexion sur cet appareil.',
    unavailable: 'L’accès hors ligne n’est pas disponible dans ce navigateur pour le moment.',
  },
  updateReady: 'Une mise à jour est prête.',
  updateAndReopen: 'Mettre à jour et rouvrir',
  updateFailed: 'Mise à jour non confirmée. Le manuscrit est resté ouvert ; vérifiez son enregistrement avant de réessayer.',
  install: 'Installer Mirl',
  installFailed: 'Installation non confirmée. L’atelier reste disponible dans le navigateur.',
};

type Dictionary = typeof fr;

const en: Dictionary = {
  tagline: 'Your writing workshop.',
  packagedOffline: 'Your writing remains available offline.',
  updatesAutomatic: 'Updates prepare automatically and apply the next time you open Mirl.',
  offlineStates: {
    preparing: 'Preparing offline access…',
    ready: 'The workshop also opens without a connection on this device.',
    unavailable: 'Offline access is not available in this browser right now.',
  },
  updateReady: 'An update is ready.',
  updateAndReopen: 'Update and reopen',
  updateFailed: 'Update not confirmed. Your manuscript is still open; check it is saved before retrying.',
  install: 'Install Mirl',
  installFailed: 'Installation not confirmed. The workspace remains available in your browser.',
};

const TEXTS: Record<Language, Dictionary> = { fr, en };

/** The offline shell's texts in `language`. */
export function offlineTexts(language: Language): Dictionary {
  return TEXTS[language];
}
