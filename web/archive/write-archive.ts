import { checkArchiveData, type ArchiveData, type VersionRecord } from '../storage';
import { ArchiveCode, fail } from './errors';
import { INDEX_ENTRY_BYTES, SEAL_OVERHEAD, WORK_FILE_MAX_BYTES, WORK_MAGIC } from './format';
import { jsonBytes } from './json';
import { Pacer } from './pace';
import { newRecoveryCode, recoveryKeyBytes } from './recovery-code';
import { importCodeKey, sealFile } from './seal';
import { checkArchivedWork } from './work-check';

/** A written work archive and the code that opens it. */
export interface WrittenArchive {
  readonly bytes: Uint8Array;
  readonly code: string;
}

/** A work archive laid out but not yet sealed: its checked data, metadata and exact sizes. */
export interface ArchivePlan {
  readonly data: ArchiveData;
  readonly metadata: Uint8Array;
  readonly plaintextBytes: number;
  /** The sealed file's size. */
  readonly fileBytes: number;
}

const reduced = (v: VersionRecord): VersionRecord => ({ id: v.id, head: v.head, createdAt: v.createdAt, kind: v.kind, label: v.label });

/**
 * Validates archive data and computes the archive's layout at `createdAt`. Fails with the codes of
 * archive data, and `MIRL_ARCHIVE_TOO_LARGE` when the sealed file would exceed 33,554,432 bytes.
 */
export function planArchive(data: ArchiveData, createdAt: number): ArchivePlan {
  const checked = checkArchiveData(data);
  const metadata = jsonBytes({ version: 2, createdAt, versions: checked.versions.map(reduced) });
  let plaintextBytes = 8 + metadata.length;
  for (const u of checked.updates) plaintextBytes += INDEX_ENTRY_BYTES + u.bytes.length;
  if (plaintextBytes + SEAL_OVERHEAD > WORK_FILE_MAX_BYTES) fail(ArchiveCode.archiveTooLarge);
  return { data: checked, metadata, plaintextBytes, fileBytes: plaintextBytes + SEAL_OVERHEAD };
}

/**
 * Writes the plaintext of a planned archive into one buffer of its exact size (L, metadata, N, the
 * index, the update bytes), then checks the work by replaying the updates as they sit in that buffer.
 */
export async function buildPlaintext(plan: ArchivePlan, signal?: AbortSignal): Promise<Uint8Array> {
  const { updates } = plan.data;
  const buffer = new Uint8Array(plan.plaintextBytes);
  const view = new DataView(buffer.buffer);
  const L = plan.metadata.length;
  view.setUint32(0, L);
  buffer.set(plan.metadata, 4);
  view.setUint32(4 + L, updates.length);
  const pacer = new Pacer(signal);
  let entry = 8 + L;
  let at = entry + INDEX_ENTRY_BYTES * updates.length;
  const placed: Uint8Array[] = new Array(updates.length);
  for (let i = 0; i < updates.length; i++) {
    const { head, bytes } = updates[i];
    view.setUint32(entry, Math.floor(head / 0x1_0000_0000));
    view.setUint32(entry + 4, head >>> 0);
    view.setUint32(entry + 8, bytes.length);
    buffer.set(bytes, at);
    placed[i] = buffer.subarray(at, at + bytes.length);
    entry += INDEX_ENTRY_BYTES;
    at += bytes.length;
    await pacer.step();
  }
  signal?.throwIfAborted();
  await checkArchivedWork(placed, signal);
  return buffer;
}

/**
 * Writes a work archive (format 2) of `data`, sealed under `existingCode` when given (a copy
 * destination keeps one code) or under a new recovery code.
 */
export async function writeArchive(data: ArchiveData, signal?: AbortSignal, existingCode?: string): Promise<WrittenArchive> {
  signal?.throwIfAborted();
  const plan = planArchive(data, Date.now());
  const code = existingCode === undefined ? newRecoveryCode() : existingCode;
  const key = await importCodeKey(recoveryKeyBytes(code));
  const plaintext = await buildPlaintext(plan, signal);
  signal?.throwIfAborted();
  const bytes = await sealFile(key, WORK_MAGIC, plaintext);
  signal?.throwIfAborted();
  return { bytes, code: code.trim() };
}
