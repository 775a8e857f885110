/** Test devices for the Library in real Chromium: each its own databases, journals that fail on demand. */
import { eraseWork, openCatalogIn, openJournal, type OpenOptions } from '../storage';
import { deleteCreatedDatabases, track } from '../storage/test-helpers';
import type { WriterJournal } from '../writer';
import { Library } from './library';
import type { LibraryOptions } from './options';

const INITIAL = { title: 'Nouvel ouvrage', chapter: 'Chapitre I', scene: 'Première scène' };

/**
 * A device of its own for each test: its own library database and a stand-in for the legacy
 * work database, so that tests never meet. Journals can be made to fail on demand.
 */
export interface Device {
  readonly options: LibraryOptions;
  readonly catalogName: string;
  readonly legacyId: string;
  /** Work ids (null for legacy) whose appends fail. */
  readonly failingAppends: Set<string | null>;
  /** Opening a journal fails while this answers true for its work id. */
  failOpen: (workId: string | null) => boolean;
  /** Making these entries active in the catalog fails. */
  readonly failingSelects: Set<string>;
  /** Every journal opened, and whether it was closed since. */
  readonly journals: { workId: string | null; closed: boolean }[];
  /** Replaces what a journal offers, for a test that breaks one operation. */
  wrapJournal: (workId: string | null, journal: WriterJournal) => WriterJournal;
  open(extra?: LibraryOptions): Promise<Library>;
}

let libraries: Library[] = [];

/** A fresh device; the Libraries it opens are closed by {@link closeDevices}. */
export function device(): Device {
  const catalogName = track('mirl-library-test-' + crypto.randomUUID());
  const legacyId = crypto.randomUUID();
  const real = (workId: string | null) => {
    const id = workId ?? legacyId;
    track('mirl-work-' + id);
    return id;
  };
  const failingAppends = new Set<string | null>();
  const failingSelects = new Set<string>();
  const journals: Device['journals'] = [];
  const d: Device = {
    catalogName,
    legacyId,
    failingAppends,
    failingSelects,
    journals,
    failOpen: () => false,
    wrapJournal: (_workId, journal) => journal,
    options: {
      initial: INITIAL,
      relay: null,
      catalog: async (options?: OpenOptions) => {
        const catalog = await openCatalogIn(catalogName, options);
        return { ...catalog, select: (id: string) => (failingSelects.has(id) ? Promise.reject(new Error('Catalog unavailable.')) : catalog.select(id)) };
      },
      journal: async (workId, options) => {
        if (d.failOpen(workId)) throw new Error('Journal unavailable.');
        const journal = await openJournal(real(workId), options);
        const record = { workId, closed: false };
        journals.push(record);
        return d.wrapJournal(workId, {
          ...journal,
          append: (update: Uint8Array) => (failingAppends.has(workId) ? Promise.reject(new Error('Disk full.')) : journal.append(update)),
          close: () => {
            record.closed = true;
            journal.close();
          },
        });
      },
      eraser: (workId) => eraseWork(real(workId)),
    },
    async open(extra = {}) {
      const library = await Library.open({ ...d.options, ...extra });
      libraries.push(library);
      return library;
    },
  };
  return d;
}

/** Closes every Library the devices opened and deletes their databases. */
export async function closeDevices(): Promise<void> {
  for (const library of libraries) library.close();
  libraries = [];
  await deleteCreatedDatabases();
}
