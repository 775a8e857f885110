/** The library side of archives: copies of the active work and of the whole library, and adding them back without duplicates. */
import {
  ArchiveCode,
  renderArchive,
  writeArchive,
  writeWorkshop,
  type ReadArchive,
  type ReadWorkshop,
  type WorkshopBookData,
  type WrittenArchive,
  type WrittenWorkshop,
} from '../archive';
import { isHex64, isTime } from '../base';
import type { WorkDetails } from '../model';
import { checkArchiveData, type ArchiveData, type CatalogEntry } from '../storage';
import { activate } from './activation';
import { startContinuity, stopContinuity } from './continuity';
import type { LibraryCore } from './core';
import { newEntry, readyEntry } from './entries';
import { setArchived } from './entry-edits';
import { settled } from './projection';

/** The most a library copy holds, counted as its works' updates with their index entries and their versions. */
const WORKSHOP_MAX_BYTES = 134_217_728;

function dataSize(data: ArchiveData): number {
  let total = JSON.stringify(data.versions).length;
  for (const u of data.updates) total += 12 + u.bytes.length;
  return total;
}

/** Runs `read` with sync stopped around it, after the active work settled before and after the stop. */
async function withSyncStopped<T>(core: LibraryCore, read: () => Promise<T>): Promise<T> {
  await settled(core);
  // The relay session of the active work stops here, so that nothing received moves the work
  // while its archive data is read and its revision checked…
  await stopContinuity(core);
  try {
    await settled(core);
    return await read();
  } finally {
    // …and starts again here, whatever happened.
    if (!core.closed) void startContinuity(core);
  }
}

/** The active work's archive, sealed under a new recovery code. */
export function exportArchive(core: LibraryCore, signal?: AbortSignal): Promise<WrittenArchive> {
  return withSyncStopped(core, async () => {
    const writer = core.writer;
    if (!writer) throw new Error(ArchiveCode.archiveUnavailable);
    return writeArchive(await writer.archiveData(signal), signal);
  });
}

/** The archive data of a work that is not open: its Journal is opened for the read and closed. */
async function readClosedWork(core: LibraryCore, entry: CatalogEntry, signal?: AbortSignal): Promise<ArchiveData> {
  const journal = await core.journal(entry.legacy ? null : entry.id, { existingOnly: true });
  try {
    if (!journal.archive) throw new Error(ArchiveCode.archiveUnavailable);
    return await journal.archive.read(signal);
  } finally {
    journal.close();
  }
}

/** Every work of the library, archived ones included, in one library copy. */
export function exportWorkshop(core: LibraryCore, signal?: AbortSignal): Promise<WrittenWorkshop> {
  return withSyncStopped(core, async () => {
    const entries = await core.list();
    if (entries.some((e) => !e.ready || e.erasing)) throw new Error(ArchiveCode.workshopUnfinished);
    const books: WorkshopBookData[] = [];
    let total = 0;
    for (const entry of entries) {
      signal?.throwIfAborted();
      const data = entry.id === core.activeId && core.writer ? await core.writer.archiveData(signal) : await readClosedWork(core, entry, signal);
      total += dataSize(data);
      if (total > WORKSHOP_MAX_BYTES) throw new Error(ArchiveCode.workshopTooLarge);
      books.push({ id: entry.id, createdAt: entry.createdAt, archived: entry.archived, data });
    }
    if (core.activeId === null) throw new Error(ArchiveCode.workshopUnfinished);
    return writeWorkshop(books, core.activeId, signal);
  });
}

/** A work ready to restore: its copied data, hash, title and details, checked by rendering it. */
interface CheckedWork {
  readonly data: ArchiveData;
  readonly hash: string;
  readonly title: string;
  readonly details?: WorkDetails;
}

/**
 * Copies and validates a read archive (its caller may keep the buffers) and renders its work as a
 * check: nothing in the library changes before this passes.
 */
async function checkWork(archive: ReadArchive, signal?: AbortSignal): Promise<CheckedWork> {
  if (typeof archive !== 'object' || archive === null) throw new Error(ArchiveCode.invalidArchive);
  const data = checkArchiveData(archive.data, true);
  if (!isHex64(archive.hash)) throw new Error(ArchiveCode.invalidArchive);
  const rendered = await renderArchive({ ...archive, data }, undefined, signal);
  return rendered.details ? { data, hash: archive.hash, title: rendered.title, details: rendered.details } : { data, hash: archive.hash, title: rendered.title };
}

/** The entry carrying an archive hash, not being erased. */
function entryOf(entries: readonly CatalogEntry[], hash: string): CatalogEntry | undefined {
  return entries.find((e) => e.recovery === hash && !e.erasing);
}

/** Fills an entry's journal from archive data; an earlier complete restore of the same archive writes nothing. */
async function restoreJournal(core: LibraryCore, entry: CatalogEntry, work: CheckedWork): Promise<void> {
  const journal = await core.journal(entry.id);
  try {
    if (!journal.archive) throw new Error(ArchiveCode.archiveUnavailable);
    await journal.archive.restore(work.data, work.hash);
  } finally {
    journal.close();
  }
}

/**
 * Adds a work archive to the library and opens it; returns the work's id. The entry carrying the
 * archive's hash exists before its journal is written, so a second attempt finds it done (and
 * opens it, returning it to the library if it was set aside) or completes it.
 */
export async function restoreArchive(core: LibraryCore, archive: ReadArchive): Promise<string> {
  const work = await checkWork(archive);
  await settled(core);
  const found = entryOf(await core.list(), work.hash);
  if (found?.ready) {
    // Added before: it comes back to the library and opens, nothing is duplicated.
    if (found.archived) await setArchived(core, found.id, false);
    const entry = core.books.find((b) => b.id === found.id) ?? found;
    core.emit();
    if (core.activeId !== entry.id) await activate(core, entry);
    return entry.id;
  }
  let entry = found;
  if (!entry) {
    entry = newEntry({ title: work.title, recovery: work.hash });
    await core.catalog.put(entry);
    core.remember(entry);
    core.emit();
  }
  await restoreJournal(core, entry, work);
  await activate(core, entry);
  return entry.id;
}

/**
 * Adds every work of a library copy that is not already here, with its creation date and archived
 * flag; the active work stays. Returns how many were added. Works added before an interruption
 * stay, and a second attempt skips them.
 */
export async function restoreWorkshop(core: LibraryCore, workshop: ReadWorkshop, signal?: AbortSignal): Promise<number> {
  const invalid = () => new Error(ArchiveCode.invalidWorkshop);
  if (typeof workshop !== 'object' || workshop === null || !Array.isArray(workshop.books) || workshop.books.length < 1) throw invalid();
  const books = workshop.books;
  const active = books.find((b) => b.id === workshop.activeId);
  if (!active || active.archived !== false) throw invalid();
  let total = 0;
  for (const b of books) {
    total += dataSize(b.archive.data);
    if (total > WORKSHOP_MAX_BYTES) throw new Error(ArchiveCode.workshopTooLarge);
  }
  const hashes = new Set<string>();
  const checked: { work: CheckedWork; createdAt: number; archived: boolean }[] = [];
  for (const b of books) {
    signal?.throwIfAborted();
    if (typeof b.archived !== 'boolean' || !isTime(b.createdAt)) throw invalid();
    const work = await checkWork(b.archive, signal);
    if (hashes.has(work.hash)) throw invalid();
    hashes.add(work.hash);
    checked.push({ work, createdAt: b.createdAt, archived: b.archived });
  }
  await settled(core);
  let count = 0;
  for (const { work, createdAt, archived } of checked) {
    signal?.throwIfAborted();
    const found = entryOf(await core.list(), work.hash);
    if (found?.ready) continue;
    const entry = found ?? newEntry({ title: work.title, recovery: work.hash, details: work.details, createdAt, archived });
    if (!found) {
      await core.catalog.put(entry);
      core.remember(entry);
    }
    await restoreJournal(core, entry, work);
    const ready = readyEntry(entry);
    await core.catalog.put(ready);
    core.remember(ready);
    core.emit();
    count++;
  }
  return count;
}
