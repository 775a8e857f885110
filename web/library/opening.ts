/** Starting the Library: the work to open, and opening a work's Writer from its entry. */
import * as Y from 'yjs';
import { fromBase64Url } from '../base';
import { initializeWork, NewWorkTitles, Origin, readWorkView } from '../model';
import type { CatalogEntry } from '../storage';
import { Writer } from '../writer';
import { startContinuity } from './continuity';
import type { LibraryCore } from './core';
import { readyEntry } from './entries';
import { LibraryCode } from './errors';
import { finishErasure } from './erase';
import { installExamples } from './examples/install';
import type { JournalFactory, LibraryOptions } from './options';
import { projectBook, startProjecting } from './projection';

const noop = () => undefined;

/** Writes the first content of a work from its catalog entry, when its journal is empty. */
function initializerFor(entry: CatalogEntry): (doc: Y.Doc) => void {
  return (doc) => {
    if (entry.ready) throw new Error(LibraryCode.journalMissing);
    if (entry.recovery !== undefined) throw new Error(LibraryCode.recoveryFileRequired);
    if (entry.bootstrap !== undefined) {
      Y.applyUpdate(doc, fromBase64Url(entry.bootstrap), Origin.initialize);
      readWorkView(doc);
      return;
    }
    if (entry.initial) {
      initializeWork(doc, entry.title, entry.initial.chapter, entry.initial.scene);
      return;
    }
    throw new Error(LibraryCode.journalMissing);
  };
}

/**
 * Opens the Writer of an entry. An empty journal is created from the entry's way of creation;
 * the entry is then marked ready and its title and details are projected. A failure closes the
 * Writer.
 */
export async function openBook(core: LibraryCore, entry: CatalogEntry, journal: JournalFactory = core.journal, existingOnly = false): Promise<Writer> {
  const writer = await Writer.open(await journal(entry.legacy ? null : entry.id, { existingOnly }), initializerFor(entry));
  try {
    let current = entry;
    if (!entry.ready) {
      current = readyEntry(entry);
      await core.catalog.put(current);
      core.remember(current);
    }
    await projectBook(core, current, writer);
    return writer;
  } catch (error) {
    writer.close();
    throw error;
  }
}

async function pickStartEntry(core: LibraryCore, bookId: string | undefined): Promise<CatalogEntry> {
  const missing = () => new Error(LibraryCode.activeMissing);
  if (bookId !== undefined) {
    const entry = core.books.find((b) => b.id === bookId);
    if (!entry || entry.archived || !entry.ready || entry.erasing) throw missing();
    return entry;
  }
  const usable = (b: CatalogEntry | undefined) => b !== undefined && !b.archived && !b.erasing;
  const activeId = await core.catalog.active();
  const active = core.books.find((b) => b.id === activeId);
  // An "active" id left on an entry set aside since (a failed switch restores it best-effort)
  // must not lock the author out: the first work in the library opens instead.
  const entry = usable(active) ? active : core.books.find((b) => usable(b));
  if (!entry) throw missing();
  return entry;
}

/**
 * Lists the works, finishes pending erasures, creates the first work of an empty library, opens
 * the work to start with and installs the examples. `keep` learns of every Writer opened, so
 * that the caller can close it when a later step fails.
 */
export async function startLibrary(core: LibraryCore, options: LibraryOptions, keep: (writer: Writer) => void): Promise<void> {
  const explicit = options.bookId !== undefined;
  await core.list();
  if (!explicit) {
    // Erasures confirmed before an interruption are finished first; a failure waits for the next start.
    for (const entry of core.books.filter((b) => b.erasing)) await finishErasure(core, entry).catch(noop);
    if (core.books.some((b) => b.erasing)) await core.list().catch(noop);
  }
  let legacyWriter: Writer | null = null;
  if (!explicit && core.books.length === 0) {
    const initial = options.initial ?? NewWorkTitles.fr;
    legacyWriter = await Writer.open(await core.journal(null), (doc) => initializeWork(doc, initial.title, initial.chapter, initial.scene));
    keep(legacyWriter);
    await core.catalog.adoptLegacy(legacyWriter.work.title);
    await core.list();
  }
  const entry = await pickStartEntry(core, options.bookId);
  let writer: Writer;
  if (legacyWriter && entry.legacy) {
    writer = legacyWriter;
    await projectBook(core, entry, writer);
  } else {
    legacyWriter?.close();
    writer = await openBook(core, entry, core.journal, explicit);
    keep(writer);
    if (explicit) await core.catalog.select(entry.id);
  }
  core.writer = writer;
  core.activeId = entry.id;
  startProjecting(core);
  await core.titleQueue;
  await installExamples(core);
  // Relay session: the active work's starts here.
  void startContinuity(core);
}
