import { request, transact } from './database';
import { envelopeVersion, mapBounded, seal, unseal, type SealedEnvelope } from './envelope';
import type { SealedLayout, SealedRecord } from './sealed-layout';
import { RAW_KEY, WRAPPED_KEY, newWrappedKey, unwrapLocalKey } from './wrapped-key';

/** Records opened and sealed in parallel at a time. */
const WIDTH = 256;
/** Attempts when the records change between the read and the write. */
const ATTEMPTS = 3;

function sameKeys(a: readonly SealedRecord[], b: ReadonlyArray<Pick<SealedRecord, 'store' | 'key'>>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].store !== b[i].store || indexedDB.cmp(a[i].key, b[i].key) !== 0) return false;
  return true;
}

/**
 * Replaces a local key kept as it is (earlier releases) by a new one wrapped under the device key:
 * every sealed record is opened with the old key and sealed again with the new one, then one
 * strict transaction writes them all with the wrapped key and removes the old key. It is all or
 * nothing (derived records are dropped in the same write), so an interrupted migration leaves the database as it was and the next open starts
 * it again. A record that does not open stops it, with the database unchanged.
 */
export async function migrateToWrappedKey(
  database: IDBDatabase,
  layout: SealedLayout,
  oldKey: CryptoKey,
  device: CryptoKey,
  tombstone: boolean,
): Promise<CryptoKey> {
  for (let attempt = 0; attempt < ATTEMPTS; attempt++) {
    const records = await transact(database, layout.stores, 'readonly', (tx) => layout.read(tx), { tombstone });
    const made = await newWrappedKey(device, database.name);
    const resealed = await mapBounded(records, WIDTH, async (record) => {
      const envelope = layout.envelope ? layout.envelope.open(record.value) : record.value;
      // Records of another format never opened with this key: they stay as they are.
      if (envelopeVersion(envelope) !== 1) return record;
      const aad = layout.associatedData(record);
      const plaintext = await unseal(oldKey, aad, envelope as SealedEnvelope);
      const sealed = await seal(made.key, aad, plaintext);
      return { ...record, value: layout.envelope ? layout.envelope.replace(record.value, sealed) : sealed };
    });
    const outcome = await transact(
      database,
      layout.stores,
      'readwrite',
      async (tx) => {
        const metadata = tx.objectStore('metadata');
        const [wrapped, raw] = await Promise.all([request(metadata.get(WRAPPED_KEY)), request(metadata.get(RAW_KEY))]);
        // Another opener of this database finished first: its key is the one.
        if (wrapped !== undefined) return { won: false as const, wrapped };
        if (raw === undefined || !sameKeys(records, await layout.keys(tx))) return null;
        for (const record of resealed) tx.objectStore(record.store).put(record.value, record.key);
        metadata.put(made.record, WRAPPED_KEY);
        // Derived records are rebuilt from the re-sealed ones later; sealing them again costs as much.
        for (const name of layout.derived ?? []) metadata.delete(name);
        await request(metadata.delete(RAW_KEY));
        return { won: true as const };
      },
      { tombstone },
    );
    if (outcome?.won) return made.key;
    if (outcome) return unwrapLocalKey(device, database.name, outcome.wrapped);
  }
  throw new Error('The local key could not be replaced: the records kept changing.');
}
