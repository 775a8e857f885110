import { isPlainObject, isTime, isUuid } from '../base';
import type { ArchiveData } from '../storage';
import { ArchiveCode, fail } from './errors';
import { WORKSHOP_CONTENT_MAX_BYTES, WORKSHOP_FILE_MAX_BYTES, WORKSHOP_MAGIC, WORKSHOP_MAX_BOOKS, SEAL_OVERHEAD, WORK_MAGIC } from './format';
import { jsonBytes } from './json';
import { newRecoveryCode, newWorkshopCode, recoveryKeyBytes, workshopKeyBytes } from './recovery-code';
import { importCodeKey, sealFile } from './seal';
import { buildPlaintext, planArchive, type ArchivePlan } from './write-archive';

/** One work given to {@link writeWorkshop}. */
export interface WorkshopBookData {
  readonly id: string;
  readonly createdAt: number;
  readonly archived: boolean;
  readonly data: ArchiveData;
}

/** A written workshop archive. */
export interface WrittenWorkshop {
  readonly bytes: Uint8Array;
  readonly code: string;
  /** The number of works it holds. */
  readonly count: number;
  readonly createdAt: number;
}

/** The manifest rules that apply to the book list itself: `MIRL_INVALID_WORKSHOP_ARCHIVE`. */
function checkBooks(books: unknown, activeId: unknown): asserts books is WorkshopBookData[] {
  const invalid = () => fail(ArchiveCode.invalidWorkshop);
  if (!Array.isArray(books) || books.length < 1 || books.length > WORKSHOP_MAX_BOOKS) invalid();
  const ids = new Set<string>();
  let activeFound = false;
  for (const book of books as unknown[]) {
    if (!isPlainObject(book)) invalid();
    const { id, createdAt, archived } = book as Record<string, unknown>;
    if (!isUuid(id) || ids.has(id) || !isTime(createdAt) || typeof archived !== 'boolean') invalid();
    ids.add(id as string);
    if (id === activeId && !archived) activeFound = true;
  }
  if (!activeFound) invalid();
}

/**
 * Writes a workshop archive of `books`, each sealed with a fresh recovery code inside the workshop
 * sealed with a new workshop code. The plaintext is laid out once at its exact size, each work's
 * archive sealed straight into its place.
 */
export async function writeWorkshop(books: readonly WorkshopBookData[], activeId: string, signal?: AbortSignal): Promise<WrittenWorkshop> {
  signal?.throwIfAborted();
  checkBooks(books, activeId);
  const createdAt = Date.now();

  const plans: ArchivePlan[] = [];
  let total = 0;
  for (const book of books) {
    const plan = planArchive(book.data, createdAt);
    total += plan.fileBytes;
    if (total > WORKSHOP_CONTENT_MAX_BYTES) fail(ArchiveCode.workshopTooLarge);
    plans.push(plan);
    signal?.throwIfAborted();
  }

  const codes = books.map(() => newRecoveryCode());
  const manifest = jsonBytes({
    version: 1,
    createdAt,
    activeId,
    books: books.map((b, i) => ({ id: b.id, createdAt: b.createdAt, archived: b.archived, code: codes[i], length: plans[i].fileBytes })),
  });
  const plaintextBytes = 4 + manifest.length + total;
  if (plaintextBytes + SEAL_OVERHEAD > WORKSHOP_FILE_MAX_BYTES) fail(ArchiveCode.workshopTooLarge);

  const plaintext = new Uint8Array(plaintextBytes);
  new DataView(plaintext.buffer).setUint32(0, manifest.length);
  plaintext.set(manifest, 4);
  let at = 4 + manifest.length;
  for (let i = 0; i < plans.length; i++) {
    const key = await importCodeKey(recoveryKeyBytes(codes[i]));
    const inner = await buildPlaintext(plans[i], signal);
    const sealed = await sealFile(key, WORK_MAGIC, inner, plaintext, at);
    if (sealed.length !== plans[i].fileBytes) throw new Error('Archive size differs from its plan.');
    at += sealed.length;
    signal?.throwIfAborted();
  }

  const code = newWorkshopCode();
  const bytes = await sealFile(await importCodeKey(workshopKeyBytes(code)), WORKSHOP_MAGIC, plaintext);
  signal?.throwIfAborted();
  return { bytes, code, count: books.length, createdAt };
}
