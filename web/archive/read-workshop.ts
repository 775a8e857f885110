import { isPlainObject, isTime, isUuid, sha256Hex } from '../base';
import { ArchiveCode, fail, hasCode } from './errors';
import {
  BOOK_MIN_BYTES,
  MANIFEST_MAX_BYTES,
  MIN_FILE_BYTES,
  WORKSHOP_FILE_MAX_BYTES,
  WORKSHOP_MAGIC,
  WORKSHOP_MAX_BOOKS,
  WORK_FILE_MAX_BYTES,
  WORK_MAGIC,
  startsWith,
} from './format';
import { hasExactKeys, parseJsonBytes } from './json';
import { readArchive, type ReadArchive } from './read-archive';
import { isRecoveryCode, workshopKeyBytes } from './recovery-code';
import { importCodeKey, openFile } from './seal';

/** One work of a workshop as read. */
export interface WorkshopBook {
  readonly id: string;
  readonly createdAt: number;
  readonly archived: boolean;
  readonly archive: ReadArchive;
}

/** A workshop archive as read. */
export interface ReadWorkshop {
  readonly createdAt: number;
  /** The work that was active when the copy was made. */
  readonly activeId: string;
  readonly books: readonly WorkshopBook[];
  /** SHA-256 of the whole file. */
  readonly hash: string;
}

interface ManifestBook {
  readonly id: string;
  readonly createdAt: number;
  readonly archived: boolean;
  readonly code: string;
  readonly length: number;
}

const invalid = (): never => fail(ArchiveCode.invalidWorkshop);
const BOOK_FIELDS = ['id', 'createdAt', 'archived', 'code', 'length'] as const;

/** The manifest rules; `contentBytes` is what the plaintext holds after the manifest. */
function checkManifest(value: unknown, contentBytes: number): { createdAt: number; activeId: string; books: ManifestBook[] } {
  if (!isPlainObject(value) || !hasExactKeys(value, ['version', 'createdAt', 'activeId', 'books'])) invalid();
  const m = value as Record<string, unknown>;
  if (m.version !== 1 || !isTime(m.createdAt) || typeof m.activeId !== 'string') invalid();
  if (!Array.isArray(m.books) || m.books.length < 1 || m.books.length > WORKSHOP_MAX_BOOKS) invalid();
  const ids = new Set<string>();
  let total = 0;
  let activeFound = false;
  const books = (m.books as unknown[]).map((raw) => {
    if (!isPlainObject(raw) || !hasExactKeys(raw, BOOK_FIELDS)) invalid();
    const b = raw as Record<string, unknown>;
    if (!isUuid(b.id) || ids.has(b.id) || !isTime(b.createdAt) || typeof b.archived !== 'boolean' || !isRecoveryCode(b.code)) invalid();
    if (!Number.isSafeInteger(b.length) || (b.length as number) < BOOK_MIN_BYTES || (b.length as number) > WORK_FILE_MAX_BYTES) invalid();
    ids.add(b.id as string);
    total += b.length as number;
    if (b.id === m.activeId && !b.archived) activeFound = true;
    return b as unknown as ManifestBook;
  });
  if (!activeFound || total !== contentBytes) invalid();
  return { createdAt: m.createdAt as number, activeId: m.activeId as string, books };
}

/**
 * Reads a workshop archive with its code, trimmed as typed, and every work archive inside it with its
 * own code. Fails with `MIRL_INVALID_WORKSHOP_ARCHIVE` (including a work inside that does not read, and
 * two works with byte-identical archives), `MIRL_INVALID_WORKSHOP_CODE`, `MIRL_WORK_CAPACITY`, the
 * platform's decryption error for a wrong code or altered bytes, or the abort error.
 */
export async function readWorkshop(bytes: Uint8Array, code: string, signal?: AbortSignal): Promise<ReadWorkshop> {
  signal?.throwIfAborted();
  if (!(bytes instanceof Uint8Array) || bytes.length < MIN_FILE_BYTES || bytes.length > WORKSHOP_FILE_MAX_BYTES || !startsWith(bytes, WORKSHOP_MAGIC)) {
    invalid();
  }
  const key = await importCodeKey(workshopKeyBytes(code));
  const plaintext = await openFile(key, bytes);
  signal?.throwIfAborted();
  if (plaintext.length < 4) invalid();
  const M = new DataView(plaintext.buffer, plaintext.byteOffset, plaintext.byteLength).getUint32(0);
  if (M < 1 || M > MANIFEST_MAX_BYTES || M > plaintext.length - 4) invalid();
  const manifest = checkManifest(parseJsonBytes(plaintext.subarray(4, 4 + M)), plaintext.length - 4 - M);

  const books: WorkshopBook[] = [];
  const hashes = new Set<string>();
  let at = 4 + M;
  for (const book of manifest.books) {
    const slice = plaintext.subarray(at, at + book.length);
    at += book.length;
    // Only the current work format is ever written inside a workshop.
    if (!startsWith(slice, WORK_MAGIC)) invalid();
    let archive: ReadArchive;
    try {
      archive = await readArchive(slice, book.code, signal);
    } catch (error) {
      if (signal?.aborted) throw signal.reason;
      if (hasCode(error, ArchiveCode.workCapacity)) throw error;
      return fail(ArchiveCode.invalidWorkshop, error);
    }
    if (hashes.has(archive.hash)) invalid();
    hashes.add(archive.hash);
    books.push({ id: book.id, createdAt: book.createdAt, archived: book.archived, archive });
  }
  const hash = await sha256Hex(bytes);
  signal?.throwIfAborted();
  return { createdAt: manifest.createdAt, activeId: manifest.activeId, books, hash };
}
