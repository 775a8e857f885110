/** The sync interface texts, in both languages under the same keys. */
import type { Language } from '../base';
import type { SyncState } from './states';

const fr = {
  states: {
    off: 'Aucun appareil connecté',
    disconnected: 'Connexion interrompue · vous pouvez continuer à écrire',
    waiting: 'En attente d’un autre appareil',
    'catching-up': 'Synchronisation en cours…',
    converged: 'À jour avec un appareil',
    failed: 'Synchronisation interrompue · votre texte est conservé ici',
  } satisfies Record<SyncState, string>,
  unavailable: 'Synchronisation indisponible. Vous pouvez continuer à écrire.',
  retry: 'Réessayer l’échange',
};

/** The shape every language must give. */
export type SyncTexts = typeof fr;

const en: SyncTexts = {
  states: {
    off: 'No connected device',
    disconnected: 'Disconnected · you can keep writing',
    waiting: 'Waiting for another device',
    'catching-up': 'Syncing…',
    converged: 'Up to date with a device',
    failed: 'Sync interrupted · your text is kept here',
  },
  unavailable: 'Sync is unavailable. You can keep writing.',
  retry: 'Retry the exchange',
};

/** The texts of one language. */
export function syncTexts(language: Language): SyncTexts {
  return language === 'en' ? en : fr;
}
