import { isPlainObject } from '../base';
import { storedBytes } from './envelope';
import { checkVersionRecord, type VersionRecord } from './version-record';
import { StorageCode } from './errors';

/** One journal record as carried by archives. */
export interface ArchiveUpdate {
  readonly head: number;
  readonly bytes: Uint8Array;
}

/** The updates and versions of a work, as the Journal produces and consumes them for archives. */
export interface ArchiveData {
  readonly updates: readonly ArchiveUpdate[];
  readonly versions: readonly VersionRecord[];
}

/** Largest archive data, in bytes; the bound counts 12 index bytes per update. */
export const ARCHIVE_MAX_BYTES = 33_554_432;
/** Most updates archive data can hold: each takes at least 13 bytes. */
export const ARCHIVE_MAX_UPDATES = Math.floor(ARCHIVE_MAX_BYTES / 13);
/** Most versions archive data holds. */
export const ARCHIVE_MAX_VERSIONS = 10_000;

/**
 * Validates archive data and returns a copy of its structure (the bytes are copied only with
 * `copyBytes`). Fails with `MIRL_INVALID_ARCHIVE`, `MIRL_INVALID_VERSION` or `MIRL_ARCHIVE_TOO_LARGE`.
 * The work inside (replayed and read) is checked by the archive format, not here.
 */
export function checkArchiveData(data: unknown, copyBytes = false): ArchiveData {
  const invalid = () => new Error(StorageCode.invalidArchive);
  if (!isPlainObject(data) || Object.keys(data).length !== 2 || !Array.isArray(data.updates) || !Array.isArray(data.versions)) {
    throw invalid();
  }
  const rawUpdates = data.updates as unknown[];
  const rawVersions = data.versions as unknown[];
  if (rawUpdates.length < 1 || rawUpdates.length > ARCHIVE_MAX_UPDATES || rawVersions.length > ARCHIVE_MAX_VERSIONS) throw invalid();

  const updates: ArchiveUpdate[] = new Array(rawUpdates.length);
  const heads = new Set<number>();
  let previous = 0;
  let total = 0;
  for (let i = 0; i < rawUpdates.length; i++) {
    const entry = rawUpdates[i];
    if (!isPlainObject(entry) || Object.keys(entry).length !== 2) throw invalid();
    const { head } = entry;
    const bytes = storedBytes(entry.bytes);
    if (!Number.isSafeInteger(head) || (head as number) <= previous || !bytes || bytes.length < 1) throw invalid();
    previous = head as number;
    total += 12 + bytes.length;
    if (total > ARCHIVE_MAX_BYTES) throw new Error(StorageCode.archiveTooLarge);
    heads.add(previous);
    updates[i] = { head: previous, bytes: copyBytes ? bytes.slice() : bytes };
  }

  const ids = new Set<string>();
  const versions = rawVersions.map((raw) => {
    const record = checkVersionRecord(raw);
    if (ids.has(record.id) || !heads.has(record.head)) throw invalid();
    ids.add(record.id);
    return record;
  });
  return { updates, versions };
}
