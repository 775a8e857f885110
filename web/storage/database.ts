import { StorageCode, StorageMessage } from './errors';

/** Prefix of a work's database name; the work id follows. */
export const WORK_DATABASE_PREFIX = 'mirl-work-';
/** The database of the first work of a device, from before the library existed. */
export const LEGACY_WORK_DATABASE = 'mirl-writer-local-v1';
/** The library database: the catalog of works. */
export const LIBRARY_DATABASE = 'mirl-library-local-v1';
/** Schema version of a work database. */
export const WORK_DATABASE_VERSION = 2;
/** Schema version of the library database. */
export const LIBRARY_DATABASE_VERSION = 1;

/** Creates whatever object stores are missing; runs inside the version-change transaction. */
export type Schema = (database: IDBDatabase) => void;

/** The three stores of a work database (Journal). */
export const workSchema: Schema = (database) => {
  if (!database.objectStoreNames.contains('metadata')) database.createObjectStore('metadata');
  if (!database.objectStoreNames.contains('updates')) database.createObjectStore('updates', { autoIncrement: true });
  if (!database.objectStoreNames.contains('versions')) database.createObjectStore('versions');
};

/** The two stores of the library database (Catalog). */
export const librarySchema: Schema = (database) => {
  if (!database.objectStoreNames.contains('metadata')) database.createObjectStore('metadata');
  if (!database.objectStoreNames.contains('books')) database.createObjectStore('books');
};

const UNAVAILABLE = 'Secure local storage is unavailable in this browser.';
const BLOCKED = 'Close other MIRL windows before opening this manuscript.';

/** Fails unless both IndexedDB and Web Crypto are present. */
export function assertSecureStorage(): void {
  const scope = globalThis as { indexedDB?: IDBFactory; crypto?: Crypto };
  if (!scope.indexedDB || !scope.crypto?.subtle || typeof scope.crypto.getRandomValues !== 'function') {
    throw new Error(UNAVAILABLE);
  }
}

/**
 * Opens a database. With `existingOnly` nothing is created: a missing database fails with
 * `MIRL_LOCAL_DATABASE_MISSING` (its creation is aborted) and another version with
 * `MIRL_LOCAL_DATABASE_VERSION`.
 */
export function openDatabase(name: string, version: number, schema: Schema, existingOnly: boolean): Promise<IDBDatabase> {
  assertSecureStorage();
  return new Promise((resolve, reject) => {
    let settled = false;
    let missing = false;
    const request = existingOnly ? indexedDB.open(name) : indexedDB.open(name, version);
    request.onupgradeneeded = () => {
      if (existingOnly) {
        // Opening without a version only upgrades a database that does not exist yet.
        missing = true;
        request.transaction?.abort();
        return;
      }
      schema(request.result);
    };
    request.onblocked = () => {
      if (settled) return;
      settled = true;
      reject(new Error(BLOCKED));
    };
    request.onsuccess = () => {
      const database = request.result;
      if (settled) {
        // The caller was already told the open was blocked: do not keep a connection nobody holds.
        database.close();
        return;
      }
      settled = true;
      if (existingOnly && database.version !== version) {
        database.close();
        reject(new Error(StorageCode.databaseVersion));
        return;
      }
      // Give way to another context that upgrades or deletes this database.
      database.onversionchange = () => database.close();
      resolve(database);
    };
    request.onerror = (event) => {
      event.preventDefault();
      if (settled) return;
      settled = true;
      reject(missing ? new Error(StorageCode.databaseMissing) : (request.error ?? new Error(StorageMessage.transactionFailed)));
    };
  });
}

/** Resolves with a request's result; rejects with its error. */
export function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error(StorageMessage.transactionFailed));
  });
}

/** How `transact` runs a transaction. */
export interface TransactionOptions {
  /** Read `metadata` "erased" before the body's requests and refuse with `MIRL_WORK_ERASED` when set. */
  readonly tombstone?: boolean;
  /** Write transactions are strict unless told otherwise. */
  readonly relaxed?: boolean;
}

/**
 * Runs `body` in one transaction and resolves once the transaction has committed. The body may
 * await only requests of this transaction (never cryptography), or the transaction commits early.
 * A body that throws aborts the transaction and its error is the one passed on.
 */
export async function transact<T>(
  database: IDBDatabase,
  stores: readonly string[],
  mode: IDBTransactionMode,
  body: (tx: IDBTransaction) => Promise<T> | T,
  options: TransactionOptions = {},
): Promise<T> {
  const tx = database.transaction(
    stores as string[],
    mode,
    mode === 'readwrite' ? { durability: options.relaxed ? 'default' : 'strict' } : undefined,
  );
  let failure: { error: unknown } | undefined;
  const done = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(failure ? failure.error : (tx.error ?? new Error(StorageMessage.transactionAborted)));
    tx.onerror = (event) => {
      if (failure) return;
      const target = event.target as IDBRequest | IDBTransaction | null;
      reject(target?.error ?? tx.error ?? new Error(StorageMessage.transactionFailed));
    };
  });
  // The outcome is awaited below; this only keeps an early rejection from being reported as unhandled.
  done.catch(() => undefined);
  let result: T;
  try {
    if (options.tombstone) {
      // The tombstone is asked first and the body's requests queue right behind it, without a round
      // trip between them: an erased work aborts the transaction, which undoes whatever the body wrote,
      // and its error is the only one passed on.
      const erased = request(tx.objectStore('metadata').get('erased'));
      const running = start(body, tx);
      running.catch(() => undefined);
      if ((await erased) === true) throw new Error(StorageCode.workErased);
      result = await running;
    } else {
      result = await body(tx);
    }
  } catch (error) {
    failure = { error };
    try {
      tx.abort();
    } catch {
      // Already finished or aborted by the platform.
    }
    await done.catch(() => undefined);
    throw error;
  }
  await done;
  return result;
}

/** The body's outcome as a promise, a synchronous throw included. */
function start<T>(body: (tx: IDBTransaction) => Promise<T> | T, tx: IDBTransaction): Promise<T> {
  try {
    return Promise.resolve(body(tx));
  } catch (error) {
    return Promise.reject(error);
  }
}
