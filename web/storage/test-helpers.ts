/** Helpers for tests that run against the real IndexedDB. Not part of the public surface. */
import { WORK_DATABASE_PREFIX } from './database';

const created = new Set<string>();

/** A fresh work id whose database is deleted by `deleteCreatedDatabases`. */
export function freshWorkId(): string {
  const id = crypto.randomUUID();
  created.add(WORK_DATABASE_PREFIX + id);
  return id;
}

/** Registers a database name for deletion after the test. */
export function track(name: string): string {
  created.add(name);
  return name;
}

/** Deletes one database, even while a test left a connection open. */
export function deleteDatabase(name: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const req = indexedDB.deleteDatabase(name);
    req.onsuccess = () => resolve();
    req.onerror = () => reject(req.error);
    // A connection a test left open closes itself on version change; nothing else to wait for.
    req.onblocked = () => undefined;
  });
}

/** Deletes every database registered since the last call. */
export async function deleteCreatedDatabases(): Promise<void> {
  const names = [...created];
  created.clear();
  await Promise.all(names.map(deleteDatabase));
}

/** True when a database of this name exists. */
export async function databaseExists(name: string): Promise<boolean> {
  return (await indexedDB.databases()).some((d) => d.name === name);
}

/** Opens a database with the raw API, optionally creating stores, and leaves the connection open. */
export function rawOpen(name: string, version: number, stores: string[] = [], autoIncrement: string[] = []): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(name, version);
    req.onupgradeneeded = () => {
      for (const s of stores) if (!req.result.objectStoreNames.contains(s)) req.result.createObjectStore(s, { autoIncrement: autoIncrement.includes(s) });
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/** Runs one raw request in its own transaction. */
export function rawRequest<T>(db: IDBDatabase, store: string, mode: IDBTransactionMode, make: (s: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(store, mode);
    const req = make(tx.objectStore(store));
    let result: T;
    req.onsuccess = () => (result = req.result);
    tx.oncomplete = () => resolve(result);
    tx.onabort = () => reject(tx.error);
  });
}


/** Bytes from numbers, for short literals. */
export const bytes = (...values: number[]): Uint8Array => new Uint8Array(values);
