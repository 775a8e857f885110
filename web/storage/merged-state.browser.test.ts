// The kept merged state is derived data: nothing that reads, copies, counts, restores, erases or
// re-keys a journal sees it or carries it over.
import { WORK_DATABASE_PREFIX } from './database';
import { eraseWork, openJournal, type Journal } from './journal';
import { MERGED_STATE_KEY } from './merged-state';
import { deleteCreatedDatabases, freshWorkId, rawOpen, rawRequest } from './test-helpers';
import { RAW_KEY, WRAPPED_KEY } from './wrapped-key';

const g = globalThis as Record<string, unknown>;
const journals: Journal[] = [];
async function journal(id: string, existingOnly = false): Promise<Journal> {
  const j = await openJournal(id, { existingOnly });
  journals.push(j);
  return j;
}
afterEach(async () => {
  for (const j of journals.splice(0)) j.close();
  delete g.__MIRL_PACKAGED_RELEASE__;
  delete g.__MIRL_HOST__;
  await deleteCreatedDatabases();
});

async function metadataKeys(id: string): Promise<IDBValidKey[]> {
  const db = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
  try {
    return await rawRequest(db, 'metadata', 'readonly', (s) => s.getAllKeys());
  } finally {
    db.close();
  }
}

const STATE = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]);

/** A journal of a few updates, a version and a receipt, with a merged state kept at its last head. */
async function keptWork(id: string): Promise<{ j: Journal; head: number }> {
  const j = await journal(id);
  let head = 0;
  for (let n = 1; n <= 5; n++) head = await j.append(new Uint8Array([n, n, n]));
  await j.history.mark('manual', 'Avant');
  await j.permanence.save('A'.repeat(43), new TextEncoder().encode('{"r":1}'));
  expect(await j.mergedState.write(STATE, head)).toBe(true);
  return { j, head };
}

describe('the kept merged state is invisible', () => {
  test('to loads, versions, receipts and archives, and an archive restored elsewhere carries none', async () => {
    const id = freshWorkId();
    const { j, head } = await keptWork(id);
    const opening = await j.opening();
    expect(opening).toMatchObject({ merged: STATE, mergedHead: head, updates: [], lastHead: head, setAside: false });
    expect(await j.load()).toHaveLength(5);
    const versions = await j.history.list();
    expect(versions).toHaveLength(1);
    expect(await j.history.replay(versions[0].id)).toHaveLength(5);
    expect(await j.permanence.list()).toEqual(['A'.repeat(43)]);
    const data = await j.archive.read();
    expect(data.updates.map((u) => u.head)).toEqual([1, 2, 3, 4, 5]);
    expect(data.versions).toHaveLength(1);

    const copy = freshWorkId();
    const restored = await journal(copy);
    expect(await restored.archive.restore(data, 'd'.repeat(64))).toBe(true);
    expect(await metadataKeys(copy)).not.toContain(MERGED_STATE_KEY);
    expect(await restored.opening()).toMatchObject({ merged: null, lastHead: 5, setAside: false });
    expect((await restored.opening()).updates).toHaveLength(5);
  });

  test('its ciphertext is read whether kept as a Blob or inline', async () => {
    const id = freshWorkId();
    const { j } = await keptWork(id);
    const db = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
    try {
      const stored = (await rawRequest(db, 'metadata', 'readonly', (s) => s.get(MERGED_STATE_KEY))) as { ciphertext: Blob };
      expect(stored.ciphertext).toBeInstanceOf(Blob);
      const inline = { ...stored, ciphertext: new Uint8Array(await stored.ciphertext.arrayBuffer()) };
      await rawRequest(db, 'metadata', 'readwrite', (s) => s.put(inline, MERGED_STATE_KEY));
    } finally {
      db.close();
    }
    expect((await j.opening()).merged).toEqual(STATE);
  });

  test('a write naming no update of the journal is refused', async () => {
    const j = await journal(freshWorkId());
    expect(await j.mergedState.write(STATE, 1)).toBe(false);
    const head = await j.append(new Uint8Array([1]));
    for (const bad of [0, -1, 1.5, head + 1, Number.NaN]) expect(await j.mergedState.write(STATE, bad)).toBe(false);
    expect(await j.mergedState.write(new Uint8Array(), head)).toBe(false);
    expect((await j.opening()).merged).toBeNull();
  });

  test('erasing the work clears it', async () => {
    const id = freshWorkId();
    const { j } = await keptWork(id);
    j.close();
    await eraseWork(id);
    expect(await metadataKeys(id)).toEqual(['erased']);
  });

  test('replacing an earlier release’s key drops it, and the migrated work still opens', async () => {
    const id = freshWorkId();
    const { j, head } = await keptWork(id);
    j.close();
    expect(await metadataKeys(id)).toContain(RAW_KEY);
    const device = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['wrapKey', 'unwrapKey']);
    g.__MIRL_PACKAGED_RELEASE__ = 'a'.repeat(64);
    g.__MIRL_HOST__ = Object.freeze({ invoke: () => Promise.reject('unused'), deviceKey: () => Promise.resolve(device), keyProtection: 'keyring' });
    const migrated = await journal(id, true);
    const keys = await metadataKeys(id);
    expect(keys).toContain(WRAPPED_KEY);
    expect(keys).not.toContain(RAW_KEY);
    expect(keys).not.toContain(MERGED_STATE_KEY);
    expect(await migrated.opening()).toMatchObject({ merged: null, lastHead: head, setAside: false });
    expect((await migrated.opening()).updates).toHaveLength(5);
    expect(await migrated.mergedState.write(STATE, head)).toBe(true);
    expect((await migrated.opening()).merged).toEqual(STATE);
  });
});
