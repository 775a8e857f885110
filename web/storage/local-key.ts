import { deviceKey, keyProtection } from '../host';
import { request, transact, type TransactionOptions } from './database';
import { StorageCode } from './errors';
import { migrateToWrappedKey } from './key-migration';
import type { SealedLayout } from './sealed-layout';
import { RAW_KEY, WRAPPED_KEY, newWrappedKey, unwrapLocalKey } from './wrapped-key';

/** Generates, stores and checks the per-database AES-GCM key. */

/** A stored key object of an earlier release or of the browser: AES-GCM 256, encrypt and decrypt. */
export function checkLocalKey(value: unknown): CryptoKey {
  if (
    !(value instanceof CryptoKey) ||
    value.type !== 'secret' ||
    value.algorithm.name !== 'AES-GCM' ||
    (value.algorithm as AesKeyAlgorithm).length !== 256 ||
    !value.usages.includes('encrypt') ||
    !value.usages.includes('decrypt')
  ) {
    throw new Error(StorageCode.localKeyInvalid);
  }
  return value;
}

/** Stores `candidate` under `name` in `metadata` unless a value is there; answers the stored value. */
async function keepFirst(database: IDBDatabase, name: string, candidate: unknown, options: TransactionOptions): Promise<unknown> {
  return transact(database, ['metadata'], 'readwrite', async (tx) => {
    const metadata = tx.objectStore('metadata');
    const existing = await request(metadata.get(name));
    if (existing !== undefined) return existing;
    await request(metadata.put(candidate, name));
    return candidate;
  }, options);
}

/**
 * Returns the database's local key. With `existingOnly` a missing key is `MIRL_LOCAL_KEY_MISSING`;
 * otherwise a new key is stored unless another opener stored one first, and the stored key wins.
 * `tombstone` makes the read refuse an erased work database before looking at the key.
 *
 * Inside the desktop host the key is kept only wrapped under the host's device key, and a key
 * an earlier release kept as it is gets replaced once (`layout` says which records to re-seal).
 * In the browser the key is a non-extractable key object, under the browser's own protection.
 */
export async function localKey(database: IDBDatabase, layout: SealedLayout, existingOnly: boolean, tombstone: boolean): Promise<CryptoKey> {
  const protection = keyProtection();
  if (protection === 'browser') return browserKey(database, existingOnly, tombstone);
  const device = protection === 'unavailable' ? null : await deviceKey();
  // Without the device key nothing may be read, and no key may be stored unwrapped.
  if (!device) throw new Error(StorageCode.localKeyUnavailable);
  return wrappedKey(database, layout, device, existingOnly, tombstone);
}

async function browserKey(database: IDBDatabase, existingOnly: boolean, tombstone: boolean): Promise<CryptoKey> {
  // Every opening of an existing work reads its key; only the first one makes it, in a write.
  const stored = await transact(database, ['metadata'], 'readonly', (tx) => request(tx.objectStore('metadata').get(RAW_KEY)), {
    tombstone,
  });
  if (stored !== undefined) return checkLocalKey(stored);
  if (existingOnly) throw new Error(StorageCode.localKeyMissing);
  // Generated outside the transaction so that it never waits on cryptography.
  const fresh = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  // The one write that is not strict: losing a key nobody has used yet loses nothing.
  return checkLocalKey(await keepFirst(database, RAW_KEY, fresh, { tombstone, relaxed: true }));
}

async function wrappedKey(database: IDBDatabase, layout: SealedLayout, device: CryptoKey, existingOnly: boolean, tombstone: boolean): Promise<CryptoKey> {
  const [wrapped, raw] = await transact(
    database,
    ['metadata'],
    'readonly',
    (tx) => {
      const metadata = tx.objectStore('metadata');
      return Promise.all([request(metadata.get(WRAPPED_KEY)), request(metadata.get(RAW_KEY))]);
    },
    { tombstone },
  );
  if (wrapped !== undefined) return unwrapLocalKey(device, database.name, wrapped);
  if (raw !== undefined) return migrateToWrappedKey(database, layout, checkLocalKey(raw), device, tombstone);
  if (existingOnly) throw new Error(StorageCode.localKeyMissing);
  const made = await newWrappedKey(device, database.name);
  // Not strict either, for the same reason as above.
  const stored = await keepFirst(database, WRAPPED_KEY, made.record, { tombstone, relaxed: true });
  return stored === made.record ? made.key : unwrapLocalKey(device, database.name, stored);
}
