/** What the relay session reports; the Library adds "off" for a work without a channel. */
export type SessionState = 'disconnected' | 'waiting' | 'catching-up' | 'converged' | 'failed';

/** The sync state the interface shows. */
export type SyncState = 'off' | SessionState;

/** The label of every sync state, French and English. */
export const SYNC_STATE_LABELS: Readonly<Record<SyncState, { readonly fr: string; readonly en: string }>> = {
  off: { fr: 'Aucun appareil connecté', en: 'No connected device' },
  disconnected: { fr: 'Connexion interrompue · vous pouvez continuer à écrire', en: 'Disconnected · you can keep writing' },
  waiting: { fr: 'En attente d’un autre appareil', en: 'Waiting for another device' },
  'catching-up': { fr: 'Synchronisation en cours…', en: 'Syncing…' },
  converged: { fr: 'À jour avec un appareil', en: 'Up to date with a device' },
  failed: { fr: 'Synchronisation interrompue · votre texte est conservé ici', en: 'Sync interrupted · your text is kept here' },
};

/** Shown in the sync panel when no relay address is known. */
export const SYNC_UNAVAILABLE = {
  fr: 'Synchronisation indisponible. Vous pouvez continuer à écrire.',
  en: 'Sync is unavailable. You can keep writing.',
} as const;

/** The button that retries after a capacity failure. */
export const RETRY_SYNC_LABEL = { fr: 'Réessayer l’échange', en: 'Retry the exchange' } as const;
