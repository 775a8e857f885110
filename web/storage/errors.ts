/** Error codes of local storage that callers and the interface tell apart. */
export const StorageCode = {
  databaseMissing: 'MIRL_LOCAL_DATABASE_MISSING',
  databaseVersion: 'MIRL_LOCAL_DATABASE_VERSION',
  localKeyMissing: 'MIRL_LOCAL_KEY_MISSING',
  localKeyInvalid: 'MIRL_LOCAL_KEY_INVALID',
  /** Inside the desktop host, without the device key the local keys are wrapped under. */
  localKeyUnavailable: 'MIRL_LOCAL_KEY_UNAVAILABLE',
  workErasing: 'MIRL_WORK_ERASING',
  workErased: 'MIRL_WORK_ERASED',
  bookNotFound: 'MIRL_BOOK_NOT_FOUND',
  eraseConfirmationRequired: 'MIRL_ERASE_CONFIRMATION_REQUIRED',
  invalidExampleReservation: 'MIRL_INVALID_EXAMPLE_RESERVATION',
  invalidVersion: 'MIRL_INVALID_VERSION',
  invalidArchive: 'MIRL_INVALID_ARCHIVE',
  archiveTooLarge: 'MIRL_ARCHIVE_TOO_LARGE',
  archiveRequiresEmptyJournal: 'MIRL_ARCHIVE_REQUIRES_EMPTY_JOURNAL',
  invalidReceipt: 'MIRL_INVALID_PERMANENT_RECEIPT',
  invalidReceiptId: 'MIRL_INVALID_PERMANENT_RECEIPT_ID',
  receiptUnreadable: 'MIRL_PERMANENT_RECEIPT_UNREADABLE',
} as const;

/** Internal conditions of local storage, reported with these exact sentences. */
export const StorageMessage = {
  transactionFailed: 'Local storage transaction failed.',
  transactionAborted: 'Local storage transaction aborted.',
  versionNotFound: 'Local version not found or unsupported.',
  invalidEntry: 'Invalid library entry.',
} as const;
