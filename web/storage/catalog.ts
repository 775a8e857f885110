import { checkCatalogEntry, EXAMPLE_IDS, type CatalogEntry, type ExampleId } from './catalog-entry';
import { LIBRARY_DATABASE, LIBRARY_DATABASE_VERSION, librarySchema, openDatabase, request, transact } from './database';
import { catalogAad, envelopeVersion, mapBounded, sameEnvelope, sealJson, unsealJson, type SealedEnvelope } from './envelope';
import { isRecordId } from '../base';
import { localKey } from './local-key';
import { catalogLayout } from './sealed-layout';
import type { OpenOptions } from './journal';
import { StorageCode } from './errors';

/** The library's list of works. */
export interface Catalog {
  /** Every entry, `erasing` added where an erasure is pending, by `createdAt` then id. */
  list(): Promise<CatalogEntry[]>;
  /** Registers the legacy work once; resolves with the id that holds it. */
  adoptLegacy(title: string): Promise<string>;
  /** Stores (inserts or replaces) one entry. */
  put(entry: CatalogEntry): Promise<void>;
  /** Stores an example entry once per example; resolves with the id that holds the example. */
  reserveExample(entry: CatalogEntry): Promise<string>;
  /** The id of the work opened last, or null. */
  active(): Promise<string | null>;
  /** Makes an existing entry that is not being erased the active one. */
  select(id: string): Promise<void>;
  /** First step of erasing: checks the confirmation and marks the erasure pending. */
  prepareErase(id: string, typedTitle: string): Promise<void>;
  /** Last step of erasing, once the work database is erased: drops the entry for good. */
  finishErase(id: string): Promise<void>;
  close(): void;
}

const ERASE_PREFIX = 'erase/';
const EXAMPLE_PREFIX = 'example/';
const ENTRY_CHECK = 'Unsupported library format.';

/** Opens the Catalog of the library database. */
export function openCatalog(options: OpenOptions = {}): Promise<Catalog> {
  return openCatalogIn(LIBRARY_DATABASE, options);
}

/** Opens a Catalog on a database of another name (tests keep theirs apart this way). */
export async function openCatalogIn(name: string, options: OpenOptions = {}): Promise<Catalog> {
  const existingOnly = options.existingOnly === true;
  const database = await openDatabase(name, LIBRARY_DATABASE_VERSION, librarySchema, existingOnly);
  try {
    const key = await localKey(database, catalogLayout, existingOnly, false);
    return catalogOn(database, key);
  } catch (error) {
    database.close();
    throw error;
  }
}

function withoutErasing(entry: CatalogEntry): CatalogEntry {
  if (!('erasing' in entry)) return entry;
  const { erasing: _erasing, ...rest } = entry;
  return rest;
}

function catalogOn(database: IDBDatabase, key: CryptoKey): Catalog {
  const openEntry = async (stored: unknown, id: string): Promise<CatalogEntry> => {
    if (envelopeVersion(stored) !== 1) throw new Error(ENTRY_CHECK);
    return checkCatalogEntry(await unsealJson(key, catalogAad(id), stored as SealedEnvelope), id);
  };
  const sealEntry = (entry: CatalogEntry) => sealJson(key, catalogAad(entry.id), entry);
  const abortWith = (code: string): never => {
    throw new Error(code);
  };

  return {
    async list() {
      const [ids, values, markerKeys, markers] = await transact(database, ['metadata', 'books'], 'readonly', async (tx) => {
        const books = tx.objectStore('books');
        const metadata = tx.objectStore('metadata');
        const range = IDBKeyRange.bound(ERASE_PREFIX, ERASE_PREFIX + '\uffff', false, true);
        return Promise.all([request(books.getAllKeys()), request(books.getAll()), request(metadata.getAllKeys(range)), request(metadata.getAll(range))]);
      });
      const pending = new Set<string>();
      markerKeys.forEach((k, i) => {
        if (markers[i] === 'pending') pending.add((k as string).slice(ERASE_PREFIX.length));
      });
      const entries = await mapBounded(values, 64, async (value, i) => {
        const entry = await openEntry(value, ids[i] as string);
        return pending.has(entry.id) ? { ...entry, erasing: true as const } : entry;
      });
      return entries.sort((a, b) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    },

    async adoptLegacy(title) {
      const id = crypto.randomUUID();
      const entry = checkCatalogEntry(
        { id, title: String(title).slice(0, 160), createdAt: Date.now(), archived: false, legacy: true, ready: true, initial: null },
        id,
      );
      const envelope = await sealEntry(entry);
      return transact(database, ['metadata', 'books'], 'readwrite', async (tx) => {
        const metadata = tx.objectStore('metadata');
        const existing = await request(metadata.get('legacy'));
        if (typeof existing === 'string') return existing;
        await request(tx.objectStore('books').add(envelope, entry.id));
        await Promise.all([request(metadata.put(entry.id, 'legacy')), request(metadata.put(entry.id, 'active'))]);
        return entry.id;
      });
    },

    async put(entry) {
      if ((entry as { erasing?: unknown }).erasing === true) throw new Error(StorageCode.workErasing);
      const checked = checkCatalogEntry(withoutErasing(entry), entry.id);
      const envelope = await sealEntry(checked);
      await transact(database, ['metadata', 'books'], 'readwrite', async (tx) => {
        if ((await request(tx.objectStore('metadata').getKey(ERASE_PREFIX + checked.id))) !== undefined) abortWith(StorageCode.workErasing);
        await request(tx.objectStore('books').put(envelope, checked.id));
      });
    },

    async reserveExample(entry) {
      const e = entry as CatalogEntry & Record<string, unknown>;
      if (
        typeof e !== 'object' ||
        e === null ||
        !EXAMPLE_IDS.includes(e.example as ExampleId) ||
        e.legacy !== false ||
        e.ready !== false ||
        e.archived !== false ||
        e.erasing !== undefined ||
        typeof e.bootstrap !== 'string' ||
        e.initial !== null ||
        e.recovery !== undefined ||
        e.channel !== undefined
      ) {
        throw new Error(StorageCode.invalidExampleReservation);
      }
      const checked = checkCatalogEntry(e, e.id as string);
      const envelope = await sealEntry(checked);
      // What is stored must open again exactly as the Library will read it.
      await openEntry(envelope, checked.id);
      const marker = EXAMPLE_PREFIX + checked.example;
      return transact(database, ['metadata', 'books'], 'readwrite', async (tx) => {
        const metadata = tx.objectStore('metadata');
        const existing = await request(metadata.get(marker));
        if (existing !== undefined) return isRecordId(existing) ? existing : abortWith(StorageCode.invalidExampleReservation);
        await request(tx.objectStore('books').add(envelope, checked.id));
        await request(metadata.put(checked.id, marker));
        return checked.id;
      });
    },

    async active() {
      const id = await transact(database, ['metadata'], 'readonly', (tx) => request(tx.objectStore('metadata').get('active')));
      return typeof id === 'string' ? id : null;
    },

    async select(id) {
      await transact(database, ['metadata', 'books'], 'readwrite', async (tx) => {
        const metadata = tx.objectStore('metadata');
        const [marker, bookKey] = await Promise.all([request(metadata.getKey(ERASE_PREFIX + id)), request(tx.objectStore('books').getKey(id))]);
        if (marker !== undefined || bookKey === undefined) abortWith(StorageCode.bookNotFound);
        await request(metadata.put(id, 'active'));
      });
    },

    async prepareErase(id, typedTitle) {
      const stored = await transact(database, ['books'], 'readonly', (tx) => request(tx.objectStore('books').get(id)));
      if (stored === undefined) throw new Error(StorageCode.bookNotFound);
      const entry = await openEntry(stored, id);
      if (!entry.archived || typedTitle !== entry.title) throw new Error(StorageCode.eraseConfirmationRequired);
      await transact(database, ['metadata', 'books'], 'readwrite', async (tx) => {
        const metadata = tx.objectStore('metadata');
        const [again, active, marker] = await Promise.all([
          request(tx.objectStore('books').get(id)),
          request(metadata.get('active')),
          request(metadata.get(ERASE_PREFIX + id)),
        ]);
        // The confirmation was given for the entry as read above; any rewrite since voids it.
        if (active === id || marker === 'complete' || !sameEnvelope(again, stored)) abortWith(StorageCode.eraseConfirmationRequired);
        await request(metadata.put('pending', ERASE_PREFIX + id));
      });
    },

    async finishErase(id) {
      await transact(database, ['metadata', 'books'], 'readwrite', async (tx) => {
        const metadata = tx.objectStore('metadata');
        const [marker, active] = await Promise.all([request(metadata.get(ERASE_PREFIX + id)), request(metadata.get('active'))]);
        if (marker === undefined || active === id) abortWith(StorageCode.eraseConfirmationRequired);
        await request(tx.objectStore('books').delete(id));
        // Markers stay forever, so an erased id can never be stored again.
        await request(metadata.put('complete', ERASE_PREFIX + id));
      });
    },

    close: () => database.close(),
  };
}
