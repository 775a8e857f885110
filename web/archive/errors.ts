/** Error codes of archives that callers and the interface tell apart. */
export const ArchiveCode = {
  invalidArchive: 'MIRL_INVALID_ARCHIVE',
  invalidRecoveryCode: 'MIRL_INVALID_RECOVERY_CODE',
  archiveTooLarge: 'MIRL_ARCHIVE_TOO_LARGE',
  workCapacity: 'MIRL_WORK_CAPACITY',
  invalidWorkshop: 'MIRL_INVALID_WORKSHOP_ARCHIVE',
  invalidWorkshopCode: 'MIRL_INVALID_WORKSHOP_CODE',
  workshopTooLarge: 'MIRL_WORKSHOP_TOO_LARGE',
  workshopUnfinished: 'MIRL_WORKSHOP_UNFINISHED',
  archiveUnavailable: 'MIRL_ARCHIVE_UNAVAILABLE',
  requiresEmptyJournal: 'MIRL_ARCHIVE_REQUIRES_EMPTY_JOURNAL',
  versionNotFound: 'MIRL_VERSION_NOT_FOUND',
  changedDuringArchive: 'MIRL_CHANGED_DURING_ARCHIVE',
} as const;

/** One of the archive error codes. */
export type ArchiveCodeValue = (typeof ArchiveCode)[keyof typeof ArchiveCode];

/** Throws the archive error whose message is `code`. */
export function fail(code: ArchiveCodeValue, cause?: unknown): never {
  throw cause === undefined ? new Error(code) : new Error(code, { cause });
}

/** True when `error` is an `Error` carrying exactly `code`. */
export function hasCode(error: unknown, code: string): boolean {
  return error instanceof Error && error.message === code;
}
