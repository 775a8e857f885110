/** Error codes of the Library that callers and the interface tell apart. */
export const LibraryCode = {
  /** An operation while another runs, or after close. */
  busy: 'MIRL_LIBRARY_BUSY',
  /** The Library was closed during an operation. */
  closed: 'MIRL_LIBRARY_CLOSED',
  /** No work can be chosen at start. */
  activeMissing: 'MIRL_LIBRARY_ACTIVE_MISSING',
  /** The entry does not exist, is archived (for selection) or is being erased. */
  bookNotFound: 'MIRL_BOOK_NOT_FOUND',
  /** A ready entry whose journal is empty, or an entry with nothing to create its work from. */
  journalMissing: 'MIRL_WORK_JOURNAL_MISSING',
  /** A restore entry whose journal is still empty. */
  recoveryFileRequired: 'MIRL_RECOVERY_FILE_REQUIRED',
  cannotArchiveCurrent: 'MIRL_CANNOT_ARCHIVE_CURRENT',
  eraseUnavailable: 'MIRL_ERASE_UNAVAILABLE',
  eraseConfirmationRequired: 'MIRL_ERASE_CONFIRMATION_REQUIRED',
  forkNotShared: 'MIRL_FORK_NOT_SHARED',
  invalidFork: 'MIRL_INVALID_FORK',
  exampleEdition: 'MIRL_EXAMPLE_EDITION',
  /** An encoded new work larger than the catalog stores. */
  importSize: 'MIRL_IMPORT_SIZE',
  insecureRelay: 'MIRL_INSECURE_RELAY',
  /** Sync needs a relay and a shared work. */
  pairingRelayUnavailable: 'MIRL_PAIRING_RELAY_UNAVAILABLE',
  invalidDetails: 'MIRL_INVALID_WORK_DETAILS',
} as const;

/** Conditions of the Library reported with these exact sentences. */
export const LibraryMessage = {
  createTitle: 'Choose a title of up to 160 characters.',
} as const;
