// Local keys at rest inside the desktop host: wrapped under the device key, never stored as they
// are; keys of earlier releases replaced once, all or nothing.
import { LIBRARY_DATABASE_VERSION, WORK_DATABASE_PREFIX } from './database';
import { openCatalogIn } from './catalog';
import { openJournal, type Journal } from './journal';
import { deleteCreatedDatabases, freshWorkId, rawOpen, rawRequest, track } from './test-helpers';
import { RAW_KEY, WRAPPED_KEY } from './wrapped-key';
import { rejection } from '../testing';

const g = globalThis as Record<string, unknown>;

/** Makes the page look like the desktop host's, handing out `key` under `protection`. */
function asDesktop(key: CryptoKey | null, protection = 'keyring'): void {
  g.__MIRL_PACKAGED_RELEASE__ = 'a'.repeat(64);
  g.__MIRL_HOST__ = Object.freeze({ invoke: () => Promise.reject('unused'), deviceKey: () => Promise.resolve(key), keyProtection: protection });
}
function asBrowser(): void {
  delete g.__MIRL_PACKAGED_RELEASE__;
  delete g.__MIRL_HOST__;
}
const newDeviceKey = () => crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['wrapKey', 'unwrapKey']);

const journals: Journal[] = [];
async function journal(id: string, existingOnly = false): Promise<Journal> {
  const j = await openJournal(id, { existingOnly });
  journals.push(j);
  return j;
}
function closeAll(): void {
  for (const j of journals.splice(0)) j.close();
}

afterEach(async () => {
  closeAll();
  asBrowser();
  await deleteCreatedDatabases();
});

async function metadata(name: string, version = 2): Promise<Map<string, unknown>> {
  const db = await rawOpen(name, version);
  try {
    const keys = await rawRequest(db, 'metadata', 'readonly', (s) => s.getAllKeys());
    const values = await rawRequest(db, 'metadata', 'readonly', (s) => s.getAll());
    return new Map(keys.map((k, i) => [k as string, values[i]]));
  } finally {
    db.close();
  }
}

async function storeValues(name: string, store: string, version = 2): Promise<unknown[]> {
  const db = await rawOpen(name, version);
  try {
    return await rawRequest(db, store, 'readonly', (s) => s.getAll());
  } finally {
    db.close();
  }
}

describe('local keys inside the desktop host', () => {
  test('a new database keeps only its key wrapped, bound to its name and to this device key', async () => {
    const device = await newDeviceKey();
    asDesktop(device);
    const id = freshWorkId();
    const name = WORK_DATABASE_PREFIX + id;
    await (await journal(id)).append(new Uint8Array([1, 2, 3]));
    closeAll();

    const stored = await metadata(name);
    expect(stored.has(RAW_KEY)).toBe(false);
    const wrapped = stored.get(WRAPPED_KEY) as { version: number; iv: Uint8Array; wrapped: Uint8Array };
    expect(wrapped.version).toBe(1);
    expect(wrapped.iv.length).toBe(12);
    expect(wrapped.wrapped.length).toBe(48);
    expect(await (await journal(id, true)).load()).toEqual([new Uint8Array([1, 2, 3])]);
    closeAll();

    // Another device key, or the wrapped key moved into another work's database, opens nothing
    // and changes nothing.
    asDesktop(await newDeviceKey());
    expect(await rejection(openJournal(id, { existingOnly: true }))).toBe('MIRL_LOCAL_KEY_INVALID');
    asDesktop(device);
    const other = freshWorkId();
    await (await journal(other)).append(new Uint8Array([9]));
    closeAll();
    const db = await rawOpen(WORK_DATABASE_PREFIX + other, 2);
    await rawRequest(db, 'metadata', 'readwrite', (s) => s.put(wrapped, WRAPPED_KEY));
    db.close();
    expect(await rejection(openJournal(other, { existingOnly: true }))).toBe('MIRL_LOCAL_KEY_INVALID');
    expect((await metadata(name)).get(WRAPPED_KEY)).toEqual(wrapped);
  });

  test('without the device key nothing opens and no key is stored', async () => {
    asDesktop(null, 'unavailable');
    const id = freshWorkId();
    expect(await rejection(openJournal(id))).toBe('MIRL_LOCAL_KEY_UNAVAILABLE');
    const stored = await metadata(WORK_DATABASE_PREFIX + id);
    expect([...stored.keys()]).toEqual([]);
  });
});

describe('local keys of earlier releases', () => {
  const receiptId = 'A'.repeat(43);
  const encoder = new TextEncoder();

  /** A work written as earlier releases did: its key object stored as it is. */
  async function earlierWork(): Promise<{ id: string; versionId: string }> {
    asBrowser();
    const id = freshWorkId();
    const j = await journal(id);
    for (let n = 1; n <= 40; n++) await j.append(new Uint8Array([n, n]));
    const version = await j.history.mark('manual', 'Avant');
    await j.permanence.save(receiptId, encoder.encode('{"r":1}'));
    closeAll();
    return { id, versionId: version.id };
  }

  test('are replaced once by a wrapped key, every record sealed again and still readable', async () => {
    const { id, versionId } = await earlierWork();
    const name = WORK_DATABASE_PREFIX + id;
    const before = await storeValues(name, 'updates');
    expect((await metadata(name)).get(RAW_KEY)).toBeInstanceOf(CryptoKey);

    asDesktop(await newDeviceKey());
    // Two openers at once, as the Library and a workshop archive may: one key for both.
    const [a, b] = await Promise.all([journal(id), journal(id)]);
    expect(await a.load()).toEqual(await b.load());
    expect((await a.load()).length).toBe(40);
    expect((await a.history.list()).map((v) => v.id)).toEqual([versionId]);
    expect(await a.history.replay(versionId)).toHaveLength(40);
    expect(await b.permanence.read(receiptId)).toEqual(encoder.encode('{"r":1}'));
    await a.append(new Uint8Array([41]));
    closeAll();

    const stored = await metadata(name);
    expect(stored.has(RAW_KEY)).toBe(false);
    expect(stored.get(WRAPPED_KEY)).toBeDefined();
    const after = (await storeValues(name, 'updates')) as Array<{ ciphertext: Uint8Array }>;
    expect(after).toHaveLength(41);
    // Sealed again under the new key: no old ciphertext is left in the store.
    const old = new Set((before as Array<{ ciphertext: Uint8Array }>).map((e) => e.ciphertext.join()));
    expect(after.filter((e) => old.has(e.ciphertext.join()))).toEqual([]);
    expect(await (await journal(id, true)).load()).toHaveLength(41);
  });

  test('a migration that cannot finish leaves the database as it was, and the next open completes it', async () => {
    const { id } = await earlierWork();
    const name = WORK_DATABASE_PREFIX + id;
    // One record that no longer opens (its tag altered) stops the migration before anything is written.
    const db = await rawOpen(name, 2);
    const keys = await rawRequest(db, 'updates', 'readonly', (s) => s.getAllKeys());
    const victim = keys[17];
    const original = (await rawRequest(db, 'updates', 'readonly', (s) => s.get(victim))) as { version: 1; iv: Uint8Array; ciphertext: Uint8Array };
    const altered = { ...original, ciphertext: original.ciphertext.map((x, i) => (i === 0 ? x ^ 1 : x)) };
    await rawRequest(db, 'updates', 'readwrite', (s) => s.put(altered, victim));
    db.close();
    const before = { metadata: await metadata(name), updates: await storeValues(name, 'updates') };

    asDesktop(await newDeviceKey());
    await expect(openJournal(id)).rejects.toMatchObject({ name: 'OperationError' });
    expect(await metadata(name)).toEqual(before.metadata);
    expect(await storeValues(name, 'updates')).toEqual(before.updates);

    const fix = await rawOpen(name, 2);
    await rawRequest(fix, 'updates', 'readwrite', (s) => s.put(original, victim));
    fix.close();
    expect(await (await journal(id)).load()).toHaveLength(40);
    expect((await metadata(name)).has(RAW_KEY)).toBe(false);
  });

  test('the library catalog is migrated the same way', async () => {
    asBrowser();
    const name = track('mirl-library-key-test-' + crypto.randomUUID());
    const catalog = await openCatalogIn(name);
    const id = await catalog.adoptLegacy('Mon roman');
    catalog.close();

    asDesktop(await newDeviceKey());
    const again = await openCatalogIn(name, { existingOnly: true });
    expect((await again.list()).map((e) => [e.id, e.title])).toEqual([[id, 'Mon roman']]);
    again.close();
    const stored = await metadata(name, LIBRARY_DATABASE_VERSION);
    expect(stored.has(RAW_KEY)).toBe(false);
    expect(stored.get(WRAPPED_KEY)).toBeDefined();
  });
});
