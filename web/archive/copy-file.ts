import { ArchiveCode, fail } from './errors';
import { MAGIC_BYTES, WORKSHOP_FILE_MAX_BYTES, WORKSHOP_MAGIC, WORK_FILE_MAX_BYTES, WORK_MAGIC, WORK_MAGIC_V1, startsWith } from './format';

/** What a chosen copy file holds, told by its first 8 bytes. */
export type CopyFileKind = 'work' | 'workshop';

/** Refuses a chosen file too large to be any copy before a byte of it is read (`MIRL_WORKSHOP_TOO_LARGE`). */
export function checkCopyFileSize(size: number): void {
  if (size > WORKSHOP_FILE_MAX_BYTES) fail(ArchiveCode.workshopTooLarge);
}

/**
 * The kind of a chosen file from its first bytes and its size: a workshop magic is a library copy,
 * a work magic a work archive (`MIRL_ARCHIVE_TOO_LARGE` above 33,554,432 bytes), anything else
 * `MIRL_INVALID_ARCHIVE`.
 */
export function copyFileKind(head: Uint8Array, size: number): CopyFileKind {
  checkCopyFileSize(size);
  const magic = head.subarray(0, MAGIC_BYTES);
  if (startsWith(magic, WORKSHOP_MAGIC)) return 'workshop';
  if (startsWith(magic, WORK_MAGIC) || startsWith(magic, WORK_MAGIC_V1)) {
    if (size > WORK_FILE_MAX_BYTES) fail(ArchiveCode.archiveTooLarge);
    return 'work';
  }
  return fail(ArchiveCode.invalidArchive);
}
