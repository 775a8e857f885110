// Local keys at rest inside the desktop host: wrapped under the device key, never stored as they
// are; keys of earlier releases replaced once, all or nothing. The signing pair likewise.
import { LIBRARY_DATABASE_VERSION, WORK_DATABASE_PREFIX } from './database';
import { openCatalogIn } from './catalog';
import { openJournal, type Journal } from './journal';
import { deleteCreatedDatabases, freshWorkId, rawOpen, rawRequest, track } from './test-helpers';
import { SIGNER_KEY } from './signing-pair';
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

describe('the signing pair inside the desktop host', () => {
  const spki = async (k: CryptoKey) => new Uint8Array(await crypto.subtle.exportKey('spki', k));
  const SIGN = { name: 'ECDSA', hash: 'SHA-256' } as const;
  const message = new TextEncoder().encode('Chapitre premier');

  async function putSigner(name: string, value: unknown): Promise<void> {
    const db = await rawOpen(name, 2);
    await rawRequest(db, 'metadata', 'readwrite', (s) => s.put(value, SIGNER_KEY));
    db.close();
  }

  test('is kept only wrapped, bound to its database, its public point and this device key', async () => {
    const device = await newDeviceKey();
    asDesktop(device);
    const id = freshWorkId();
    const name = WORK_DATABASE_PREFIX + id;
    const [a, b] = await Promise.all([journal(id), journal(id)]);
    expect(await a.signingPublicKey()).toBeNull();
    // Two first signatures at once end with one pair.
    const [pa, pb] = await Promise.all([a.identity(), b.identity()]);
    expect(await spki(pa.publicKey)).toEqual(await spki(pb.publicKey));
    expect(await spki((await a.signingPublicKey())!)).toEqual(await spki(pa.publicKey));
    expect(pa.privateKey.extractable).toBe(false);
    const signature = await crypto.subtle.sign(SIGN, pb.privateKey, message);
    expect(await crypto.subtle.verify(SIGN, pa.publicKey, signature, message)).toBe(true);
    closeAll();

    // No key object is stored as it is: the engine of the desktop webview would keep its bytes.
    const stored = await metadata(name);
    expect([...stored.values()].filter((v) => v instanceof CryptoKey || (typeof v === 'object' && v !== null && Object.values(v).some((x) => x instanceof CryptoKey)))).toEqual([]);
    const record = stored.get(SIGNER_KEY) as { version: number; publicKey: Uint8Array; iv: Uint8Array; wrapped: Uint8Array };
    expect(record.version).toBe(1);
    expect(record.publicKey).toEqual(new Uint8Array(await crypto.subtle.exportKey('raw', pa.publicKey)));
    // Reopened later, the same pair signs.
    const again = await (await journal(id, true)).identity();
    expect(await spki(again.publicKey)).toEqual(await spki(pa.publicKey));
    expect(await crypto.subtle.verify(SIGN, pa.publicKey, await crypto.subtle.sign(SIGN, again.privateKey, message), message)).toBe(true);
    closeAll();

    // Another public point beside the sealed key, or the record moved into another work: nothing
    // opens, and nothing is replaced.
    const otherPoint = new Uint8Array(await crypto.subtle.exportKey('raw', (await crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign'])).publicKey));
    await putSigner(name, { ...record, publicKey: otherPoint });
    expect(await rejection((await journal(id, true)).identity())).toBe('MIRL_LOCAL_KEY_INVALID');
    expect(await rejection((await journal(id, true)).signingPublicKey())).toBe('MIRL_LOCAL_KEY_INVALID');
    expect((await metadata(name)).get(SIGNER_KEY)).toEqual({ ...record, publicKey: otherPoint });
    await putSigner(name, record);
    const other = freshWorkId();
    await (await journal(other)).append(new Uint8Array([1]));
    await putSigner(WORK_DATABASE_PREFIX + other, record);
    expect(await rejection((await journal(other, true)).identity())).toBe('MIRL_LOCAL_KEY_INVALID');
    expect(await spki(await (await journal(id, true)).identity().then((p) => p.publicKey))).toEqual(await spki(pa.publicKey));
  });

  test('a pair an earlier release kept as it is gets replaced by a wrapped one at the next signature', async () => {
    asBrowser();
    const id = freshWorkId();
    const name = WORK_DATABASE_PREFIX + id;
    const earlier = await (await journal(id)).identity();
    closeAll();
    expect((await metadata(name)).get(SIGNER_KEY)).toMatchObject({ privateKey: expect.any(CryptoKey) });

    asDesktop(await newDeviceKey());
    const j = await journal(id);
    // Not a pair this device keeps: nothing was signed with a key it can vouch for.
    expect(await j.signingPublicKey()).toBeNull();
    const [p1, p2] = await Promise.all([j.identity(), j.identity()]);
    expect(await spki(p1.publicKey)).toEqual(await spki(p2.publicKey));
    expect(await spki(p1.publicKey)).not.toEqual(await spki(earlier.publicKey));
    expect(await spki((await j.signingPublicKey())!)).toEqual(await spki(p1.publicKey));
    closeAll();
    const record = (await metadata(name)).get(SIGNER_KEY) as Record<string, unknown>;
    expect(Object.values(record).some((v) => v instanceof CryptoKey)).toBe(false);
    expect(record.wrapped).toBeInstanceOf(Uint8Array);
  });
});
