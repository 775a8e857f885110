import { hasOnlyKeys, isPlainObject } from '../base';
import { copyDestinationAad, localKey, openDatabase, request, seal, transact, unseal, type Schema, type SealedLayout } from '../storage';
import { checkDestination, DESTINATION_INVALID, destinationSecret, type Destination } from './destination';

/** The database of copy destinations, one record per work. */
export const DESTINATIONS_DATABASE = 'mirl-copy-destinations-v1';
/** Its schema version. */
export const DESTINATIONS_DATABASE_VERSION = 1;

const destinationsSchema: Schema = (database) => {
  if (!database.objectStoreNames.contains('metadata')) database.createObjectStore('metadata');
  if (!database.objectStoreNames.contains('destinations')) database.createObjectStore('destinations');
};

/** The destination records of every work, sealed under the database's own key. */
export interface DestinationStore {
  /** The work's destination, or null when it has none; a damaged record is `MIRL_COPY_DESTINATION_INVALID`. */
  read(bookId: string): Promise<Destination | null>;
  /** Stores (or replaces) the work's destination. */
  save(bookId: string, destination: Destination): Promise<void>;
  /** Forgets the work's destination. */
  remove(bookId: string): Promise<void>;
  close(): void;
}

const RECORD_KEYS = ['directory', 'iv', 'ciphertext'] as const;
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

async function openRecord(key: CryptoKey, bookId: string, stored: unknown): Promise<Destination> {
  if (!isPlainObject(stored) || !hasOnlyKeys(stored, RECORD_KEYS) || Object.keys(stored).length !== RECORD_KEYS.length) {
    throw new Error(DESTINATION_INVALID);
  }
  const { iv, ciphertext } = stored;
  if (!(iv instanceof Uint8Array) || iv.length !== 12 || !(ciphertext instanceof Uint8Array)) throw new Error(DESTINATION_INVALID);
  let secret: unknown;
  try {
    secret = JSON.parse(decoder.decode(await unseal(key, copyDestinationAad(bookId), { version: 1, iv, ciphertext })));
  } catch {
    throw new Error(DESTINATION_INVALID);
  }
  return checkDestination(stored.directory, secret);
}

/**
 * Where the destination records are sealed: a record is its folder in clear beside the envelope,
 * so a replaced local key seals the envelope again and keeps the folder.
 */
const destinationsLayout: SealedLayout = {
  stores: ['metadata', 'destinations'],
  async read(tx) {
    const store = tx.objectStore('destinations');
    const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    return keys.map((key, i) => ({ store: 'destinations', key, value: values[i] }));
  },
  async keys(tx) {
    return (await request(tx.objectStore('destinations').getAllKeys())).map((key) => ({ store: 'destinations', key }));
  },
  associatedData: (record) => copyDestinationAad(record.key as string),
  envelope: {
    open: (value) => (isPlainObject(value) ? { version: 1, iv: value.iv, ciphertext: value.ciphertext } : undefined),
    replace: (value, sealed) => ({ directory: (value as { directory: unknown }).directory, iv: sealed.iv, ciphertext: sealed.ciphertext }),
  },
};

/**
 * Opens the destination store, creating it and its key on first use. Inside the desktop host the
 * key is kept wrapped under the device key like every local key; in the browser it is a key
 * object the page cannot read out.
 */
export async function openDestinationStore(): Promise<DestinationStore> {
  const database = await openDatabase(DESTINATIONS_DATABASE, DESTINATIONS_DATABASE_VERSION, destinationsSchema, false);
  let key: CryptoKey;
  try {
    key = await localKey(database, destinationsLayout, false, false);
  } catch (error) {
    database.close();
    throw error;
  }
  return {
    async read(bookId) {
      const stored = await transact(database, ['destinations'], 'readonly', (tx) => request(tx.objectStore('destinations').get(bookId)));
      return stored === undefined ? null : openRecord(key, bookId, stored);
    },
    async save(bookId, destination) {
      // Sealed before the transaction: it may not wait on cryptography.
      const sealed = await seal(key, copyDestinationAad(bookId), encoder.encode(JSON.stringify(destinationSecret(destination))));
      const record = { directory: destination.directory, iv: sealed.iv, ciphertext: sealed.ciphertext };
      await transact(database, ['destinations'], 'readwrite', (tx) => request(tx.objectStore('destinations').put(record, bookId)));
    },
    async remove(bookId) {
      await transact(database, ['destinations'], 'readwrite', (tx) => request(tx.objectStore('destinations').delete(bookId)));
    },
    close() {
      database.close();
    },
  };
}
