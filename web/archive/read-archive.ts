import { isPlainObject, isTime, sha256Hex } from '../base';
import { checkVersionRecord, type ArchiveData, type ArchiveUpdate, type VersionRecord } from '../storage';
import { ArchiveCode, fail } from './errors';
import {
  INDEX_ENTRY_BYTES,
  MAX_UPDATES,
  MAX_VERSIONS,
  MIN_FILE_BYTES,
  V1_MAX_UPDATES,
  V1_METADATA_MAX_BYTES,
  WORK_FILE_MAX_BYTES,
  WORK_MAGIC,
  WORK_MAGIC_V1,
  startsWith,
} from './format';
import { hasExactKeys, parseJsonBytes } from './json';
import { Pacer } from './pace';
import { recoveryKeyBytes } from './recovery-code';
import { importCodeKey, openFile } from './seal';
import { checkArchivedWork } from './work-check';

/** A work archive as read: its data, the work's title, when it was written and its hash. */
export interface ReadArchive {
  readonly data: ArchiveData;
  readonly title: string;
  readonly createdAt: number;
  /** SHA-256 of the whole file: the archive's identity. */
  readonly hash: string;
}

const invalid = (): never => fail(ArchiveCode.invalidArchive);
const VERSION_FIELDS = ['id', 'head', 'createdAt', 'kind', 'label'] as const;

/** Metadata common to both formats; format 1 also carries its index as `updates`. */
function readMetadata(plaintext: Uint8Array, format: 1 | 2): { L: number; createdAt: number; versions: unknown[]; updates?: unknown[] } {
  if (plaintext.length < 4) invalid();
  const view = new DataView(plaintext.buffer, plaintext.byteOffset, plaintext.byteLength);
  const L = view.getUint32(0);
  if (L > plaintext.length - 4 || (format === 1 && L > V1_METADATA_MAX_BYTES)) invalid();
  const meta = parseJsonBytes(plaintext.subarray(4, 4 + L));
  if (!isPlainObject(meta) || meta.version !== format || !isTime(meta.createdAt)) invalid();
  const m = meta as Record<string, unknown>;
  if (!Array.isArray(m.versions) || m.versions.length > MAX_VERSIONS) invalid();
  if (format === 2) {
    if (!hasExactKeys(m, ['version', 'createdAt', 'versions'])) invalid();
    return { L, createdAt: m.createdAt as number, versions: m.versions as unknown[] };
  }
  if (!Array.isArray(m.updates) || m.updates.length < 1 || m.updates.length > V1_MAX_UPDATES) invalid();
  return { L, createdAt: m.createdAt as number, versions: m.versions as unknown[], updates: m.updates as unknown[] };
}

/** Version records, their ids unique; returns them and the heads they name. */
function readVersions(raw: unknown[], format: 1 | 2): { versions: VersionRecord[]; heads: Set<number> } {
  const ids = new Set<string>();
  const heads = new Set<number>();
  const versions = raw.map((value) => {
    // The current writer lists exactly the five fields; earlier files are read as they were.
    if (format === 2 && !(isPlainObject(value) && hasExactKeys(value, VERSION_FIELDS))) invalid();
    let record: VersionRecord;
    try {
      // Reduced to the five fields: nothing else of the file reaches storage.
      record = checkVersionRecord(value);
    } catch {
      return invalid();
    }
    if (ids.has(record.id)) invalid();
    ids.add(record.id);
    heads.add(record.head);
    return record;
  });
  return { versions, heads };
}

/**
 * Reads a work archive (format 2, or format 1 written by earlier releases) with its recovery code,
 * trimmed as typed. Every update is a view into the one decrypted buffer; the index is checked
 * whole before any update is cut. Fails with `MIRL_INVALID_ARCHIVE`, `MIRL_INVALID_RECOVERY_CODE`,
 * `MIRL_WORK_CAPACITY`, the platform's decryption error for a wrong code or altered bytes, or the
 * abort error.
 */
export async function readArchive(bytes: Uint8Array, code: string, signal?: AbortSignal): Promise<ReadArchive> {
  signal?.throwIfAborted();
  if (!(bytes instanceof Uint8Array) || bytes.length < MIN_FILE_BYTES || bytes.length > WORK_FILE_MAX_BYTES) invalid();
  const format = startsWith(bytes, WORK_MAGIC) ? 2 : startsWith(bytes, WORK_MAGIC_V1) ? 1 : invalid();
  const key = await importCodeKey(recoveryKeyBytes(code));
  const plaintext = await openFile(key, bytes);
  signal?.throwIfAborted();

  const meta = readMetadata(plaintext, format);
  const view = new DataView(plaintext.buffer, plaintext.byteOffset, plaintext.byteLength);
  let count: number;
  let start: number;
  if (format === 2) {
    const countAt = 4 + meta.L;
    if (countAt + 4 > plaintext.length) invalid();
    count = view.getUint32(countAt);
    if (count < 1 || count > MAX_UPDATES || count > Math.floor((plaintext.length - (countAt + 4)) / (INDEX_ENTRY_BYTES + 1))) invalid();
    start = countAt + 4 + INDEX_ENTRY_BYTES * count;
  } else {
    count = (meta.updates as unknown[]).length;
    start = 4 + meta.L;
  }
  const { versions, heads } = readVersions(meta.versions, format);

  // Walk the whole index first: heads strictly increasing from 1, lengths within what remains.
  const heads64 = new Float64Array(count);
  const lengths = new Uint32Array(count);
  const pacer = new Pacer(signal);
  let previous = 0;
  let at = start;
  for (let i = 0; i < count; i++) {
    let head: unknown;
    let length: unknown;
    if (format === 2) {
      const entry = 8 + meta.L + INDEX_ENTRY_BYTES * i;
      const high = view.getUint32(entry);
      // A head beyond 2^53 - 1 is not a safe integer.
      head = high < 0x20_0000 ? high * 0x1_0000_0000 + view.getUint32(entry + 4) : -1;
      length = view.getUint32(entry + 8);
    } else {
      const item = (meta.updates as unknown[])[i];
      if (!isPlainObject(item) || !hasExactKeys(item, ['head', 'length'])) invalid();
      head = (item as Record<string, unknown>).head;
      length = (item as Record<string, unknown>).length;
    }
    if (!Number.isSafeInteger(head) || (head as number) <= previous) invalid();
    if (!Number.isSafeInteger(length) || (length as number) < 1 || (length as number) > plaintext.length - at) invalid();
    previous = head as number;
    heads.delete(previous);
    heads64[i] = previous;
    lengths[i] = length as number;
    at += length as number;
    await pacer.step();
  }
  if (at !== plaintext.length || heads.size > 0) invalid();

  const updates: ArchiveUpdate[] = new Array(count);
  at = start;
  for (let i = 0; i < count; i++) {
    updates[i] = { head: heads64[i], bytes: plaintext.subarray(at, at + lengths[i]) };
    at += lengths[i];
  }
  const title = await checkArchivedWork(
    updates.map((u) => u.bytes),
    signal,
  );
  const hash = await sha256Hex(bytes);
  signal?.throwIfAborted();
  return { data: { updates, versions }, title, createdAt: meta.createdAt, hash };
}
