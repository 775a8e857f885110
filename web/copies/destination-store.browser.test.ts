import { afterEach, describe, expect, test } from 'vitest';
import { RAW_KEY, WRAPPED_KEY, copyDestinationAad, seal } from '../storage';
import { rejection } from '../testing';
import type { Destination } from './destination';
import { DESTINATIONS_DATABASE, openDestinationStore, type DestinationStore } from './destination-store';
import { isBrowserFolder } from './browser';

const BOOK = '11111111-1111-4111-8111-111111111111';
const OTHER = '22222222-2222-4222-8222-222222222222';
const native: Destination = {
  directory: { kind: 'native-directory', id: 'ab'.repeat(32), name: 'Clé USB' },
  code: 'MIRLR1.' + 'A'.repeat(43),
  token: '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d',
  slot: 1,
  savedAt: 1_700_000_000_000,
};

let store: DestinationStore | null = null;
afterEach(async () => {
  store?.close();
  store = null;
  await new Promise((resolve) => {
    const request = indexedDB.deleteDatabase(DESTINATIONS_DATABASE);
    request.onsuccess = request.onerror = resolve;
  });
});

/** The raw database beside the store, to plant records as a damaged or foreign one would be. */
async function raw<T>(body: (db: IDBDatabase) => Promise<T>): Promise<T> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(DESTINATIONS_DATABASE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  try {
    return await body(db);
  } finally {
    db.close();
  }
}
const get = (db: IDBDatabase, store: string, key: string) =>
  new Promise<unknown>((resolve) => {
    const r = db.transaction(store).objectStore(store).get(key);
    r.onsuccess = () => resolve(r.result);
  });
const put = (db: IDBDatabase, value: unknown, key: string) =>
  new Promise<void>((resolve, reject) => {
    const tx = db.transaction('destinations', 'readwrite');
    tx.objectStore('destinations').put(value, key);
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
  });

test('a destination is sealed per work, read back, and forgotten; the folder alone is stored in clear', async () => {
  store = await openDestinationStore();
  expect(await store.read(BOOK)).toBeNull();
  await store.save(BOOK, native);
  expect(await store.read(BOOK)).toEqual(native);
  const stored = await raw((db) => get(db, 'destinations', BOOK));
  expect(Object.keys(stored as object).sort()).toEqual(['ciphertext', 'directory', 'iv']);
  expect((stored as { directory: unknown }).directory).toEqual(native.directory);
  expect(new TextDecoder().decode((stored as { ciphertext: Uint8Array }).ciphertext)).not.toContain('MIRLR1');
  await store.remove(BOOK);
  expect(await store.read(BOOK)).toBeNull();
});

test('a browser folder handle is kept as the folder itself', async () => {
  store = await openDestinationStore();
  const directory = await navigator.storage.getDirectory();
  await store.save(BOOK, { ...native, directory: directory as never });
  const read = await store.read(BOOK);
  expect(isBrowserFolder(read?.directory)).toBe(true);
  expect(await (read?.directory as unknown as FileSystemDirectoryHandle).isSameEntry(directory)).toBe(true);
});

test('records moved to another work, sealed with a negative time, damaged or not UTF-8 are refused', async () => {
  store = await openDestinationStore();
  await store.save(BOOK, native);
  const key = (await raw((db) => get(db, 'metadata', 'key'))) as CryptoKey;
  const sealedFor = async (plaintext: Uint8Array, id = OTHER) => {
    const { iv, ciphertext } = await seal(key, copyDestinationAad(id), plaintext);
    return { directory: native.directory, iv, ciphertext };
  };
  const json = (value: unknown) => new TextEncoder().encode(JSON.stringify(value));
  const secret = { code: native.code, token: native.token, slot: 0, savedAt: null };
  const moved = await raw((db) => get(db, 'destinations', BOOK));
  const cases: unknown[] = [
    moved,
    await sealedFor(json({ ...secret, savedAt: -1 })),
    await sealedFor(new Uint8Array([0x7b, 0xff, 0x7d])),
    await sealedFor(json(secret), BOOK),
    { ...(await sealedFor(json(secret))), iv: new Uint8Array(11) },
    { ...(await sealedFor(json(secret))), extra: 1 },
    { ...(await sealedFor(json(secret))), directory: { kind: 'native-directory', id: 'x', name: 'y' } },
  ];
  for (const record of cases) {
    await raw((db) => put(db, record, OTHER));
    expect(await rejection(store.read(OTHER))).toBe('MIRL_COPY_DESTINATION_INVALID');
  }
  // The well-sealed record itself opens.
  await raw(async (db) => put(db, await sealedFor(json(secret)), OTHER));
  expect(await store.read(OTHER)).toMatchObject({ slot: 0, savedAt: null });
});

describe('inside the desktop host', () => {
  const g = globalThis as Record<string, unknown>;
  /** Makes the page look like the desktop host's, handing out `key` under `protection`. */
  const asDesktop = (key: CryptoKey | null, protection = 'keyring') => {
    g.__MIRL_PACKAGED_RELEASE__ = 'a'.repeat(64);
    g.__MIRL_HOST__ = Object.freeze({ invoke: () => Promise.reject('unused'), deviceKey: () => Promise.resolve(key), keyProtection: protection });
  };
  const newDeviceKey = () => crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['wrapKey', 'unwrapKey']);
  const metadataKeys = () =>
    raw(
      (db) =>
        new Promise<IDBValidKey[]>((resolve) => {
          const r = db.transaction('metadata').objectStore('metadata').getAllKeys();
          r.onsuccess = () => resolve(r.result);
        }),
    );
  afterEach(() => {
    delete g.__MIRL_PACKAGED_RELEASE__;
    delete g.__MIRL_HOST__;
  });

  test('the key is kept only wrapped under the device key; another device key or none opens nothing', async () => {
    const device = await newDeviceKey();
    asDesktop(device);
    store = await openDestinationStore();
    await store.save(BOOK, native);
    store.close();
    expect(await metadataKeys()).toEqual([WRAPPED_KEY]);

    store = await openDestinationStore();
    expect(await store.read(BOOK)).toEqual(native);
    store.close();
    store = null;
    asDesktop(await newDeviceKey());
    expect(await rejection(openDestinationStore())).toBe('MIRL_LOCAL_KEY_INVALID');
    asDesktop(null, 'unavailable');
    expect(await rejection(openDestinationStore())).toBe('MIRL_LOCAL_KEY_UNAVAILABLE');
    expect(await metadataKeys()).toEqual([WRAPPED_KEY]);
  });

  test('a key kept as it is gets replaced once, each record sealed again with its folder kept', async () => {
    store = await openDestinationStore();
    await store.save(BOOK, native);
    await store.save(OTHER, { ...native, slot: 0, savedAt: null });
    store.close();
    const before = (await raw((db) => get(db, 'destinations', BOOK))) as { ciphertext: Uint8Array };
    expect(await metadataKeys()).toEqual([RAW_KEY]);

    asDesktop(await newDeviceKey());
    store = await openDestinationStore();
    expect(await store.read(BOOK)).toEqual(native);
    expect(await store.read(OTHER)).toMatchObject({ slot: 0, savedAt: null, directory: native.directory });
    expect(await metadataKeys()).toEqual([WRAPPED_KEY]);
    const after = (await raw((db) => get(db, 'destinations', BOOK))) as { directory: unknown; ciphertext: Uint8Array };
    expect(after.directory).toEqual(native.directory);
    expect(after.ciphertext).not.toEqual(before.ciphertext);
  });
});
