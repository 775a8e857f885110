import { WORK_DATABASE_PREFIX } from './database';
import { eraseWork, openJournal, type Journal } from './journal';
import type { ArchiveData } from './archive-data';
import type { VersionRecord } from './version-record';
import {
  bytes,
  databaseExists,
  deleteCreatedDatabases,
  freshWorkId,
  rawOpen,
  rawRequest,
} from './test-helpers';
import { rejection } from '../testing';

const open: Journal[] = [];
async function journal(id: string | null, existingOnly = false): Promise<Journal> {
  const j = await openJournal(id, { existingOnly });
  open.push(j);
  return j;
}

afterEach(async () => {
  for (const j of open.splice(0)) j.close();
  await deleteCreatedDatabases();
});

const version = (id: string, head: number, kind: VersionRecord['kind'] = 'manual'): VersionRecord => ({ id, head, createdAt: 1000 + head, kind, label: '' });

function archive(heads: number[], versions: VersionRecord[] = []): ArchiveData {
  return { updates: heads.map((head) => ({ head, bytes: bytes(head % 256, 7) })), versions };
}

describe('Journal', () => {
  test('appends, loads in head order and bounds a load by head', async () => {
    const j = await journal(freshWorkId());
    const heads = [];
    for (const n of [1, 2, 3]) heads.push(await j.append(bytes(n, n)));
    expect(heads[1]).toBeGreaterThan(heads[0]);
    expect(heads[2]).toBeGreaterThan(heads[1]);
    expect(await j.load()).toEqual([bytes(1, 1), bytes(2, 2), bytes(3, 3)]);
    expect(await j.load(heads[1])).toEqual([bytes(1, 1), bytes(2, 2)]);
  });

  test('an envelope sealed ahead serves one append of those very bytes; bytes never appended write nothing', async () => {
    const id = freshWorkId();
    const j = await journal(id);
    const typed = bytes(5, 5);
    j.sealAhead(typed);
    j.sealAhead(bytes(6));
    await j.append(typed);
    await j.append(typed);
    // Equal bytes in another array are sealed on their own.
    j.sealAhead(bytes(7));
    await j.append(bytes(7));
    expect(await j.load()).toEqual([typed, typed, bytes(7)]);
    const raw = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
    try {
      const stored = await rawRequest(raw, 'updates', 'readonly', (s) => s.getAll());
      const ivs = new Set(stored.map((e: { iv: Uint8Array }) => [...e.iv].join()));
      expect(ivs.size).toBe(3);
    } finally {
      raw.close();
    }
  });

  test('versions: refused on an empty journal, listed newest first, replayed up to their head', async () => {
    const j = await journal(freshWorkId());
    expect(await rejection(j.history.mark('manual', ''))).toBe('Save the manuscript before creating a version.');
    await j.append(bytes(1));
    const first = await j.history.mark('opening', '');
    await j.append(bytes(2));
    const second = await j.history.mark('manual', 'x'.repeat(200));
    expect(second.label).toHaveLength(160);
    expect((await j.history.list()).map((v) => v.id)).toEqual([second.id, first.id]);
    expect(await j.history.replay(first.id)).toEqual([bytes(1)]);
    expect(await rejection(j.history.replay(crypto.randomUUID()))).toBe('Local version not found or unsupported.');
  });

  test('a record moved to another key or into another work does not open', async () => {
    const id = freshWorkId();
    const other = freshWorkId();
    const j = await journal(id);
    await j.append(bytes(1));
    const v = await j.history.mark('manual', '');
    const k = await journal(other);
    await k.append(bytes(9));
    j.close();
    k.close();

    const raw = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
    const envelope = await rawRequest(raw, 'versions', 'readonly', (s) => s.get(v.id));
    const copyId = crypto.randomUUID();
    await rawRequest(raw, 'versions', 'readwrite', (s) => s.put(envelope, copyId));
    const foreign = await rawOpen(WORK_DATABASE_PREFIX + other, 2);
    const update = await rawRequest(foreign, 'updates', 'readonly', (s) => s.get(1));
    raw.close();
    foreign.close();

    const reopened = await journal(id, true);
    await expect(reopened.history.replay(copyId)).rejects.toThrow(DOMException);
    await expect(reopened.history.list()).rejects.toThrow(DOMException);

    const raw2 = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
    await rawRequest(raw2, 'updates', 'readwrite', (s) => s.put(update, 2));
    raw2.close();
    await expect(reopened.load()).rejects.toThrow(DOMException);
  });

  test('two parallel first opens end with one key and one signing pair', async () => {
    const id = freshWorkId();
    const [a, b] = await Promise.all([journal(id), journal(id)]);
    await a.append(bytes(5));
    expect(await b.load()).toEqual([bytes(5)]);
    expect(await a.signingPublicKey()).toBeNull();
    const [pa, pb] = await Promise.all([a.identity(), b.identity()]);
    const spki = async (k: CryptoKey) => new Uint8Array(await crypto.subtle.exportKey('spki', k));
    expect(await spki(pa.publicKey)).toEqual(await spki(pb.publicKey));
    expect(await spki((await b.signingPublicKey())!)).toEqual(await spki(pa.publicKey));
    expect(pa.privateKey.extractable).toBe(false);
  });

  test('existing-only opens create nothing and report what is missing', async () => {
    const missing = freshWorkId();
    expect(await rejection(openJournal(missing, { existingOnly: true }))).toBe('MIRL_LOCAL_DATABASE_MISSING');
    expect(await databaseExists(WORK_DATABASE_PREFIX + missing)).toBe(false);

    const older = freshWorkId();
    (await rawOpen(WORK_DATABASE_PREFIX + older, 1, ['metadata'])).close();
    expect(await rejection(openJournal(older, { existingOnly: true }))).toBe('MIRL_LOCAL_DATABASE_VERSION');

    const keyless = freshWorkId();
    (await rawOpen(WORK_DATABASE_PREFIX + keyless, 2, ['metadata', 'updates', 'versions'], ['updates'])).close();
    expect(await rejection(openJournal(keyless, { existingOnly: true }))).toBe('MIRL_LOCAL_KEY_MISSING');

    const wrongKey = freshWorkId();
    const raw = await rawOpen(WORK_DATABASE_PREFIX + wrongKey, 2, ['metadata', 'updates', 'versions'], ['updates']);
    const encryptOnly = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt']);
    await rawRequest(raw, 'metadata', 'readwrite', (s) => s.put(encryptOnly, 'key'));
    raw.close();
    expect(await rejection(openJournal(wrongKey))).toBe('MIRL_LOCAL_KEY_INVALID');
  });

  test('an open blocked by an older connection is refused, and a late success is closed', async () => {
    const id = freshWorkId();
    const old = await rawOpen(WORK_DATABASE_PREFIX + id, 1, ['metadata']);
    expect(await rejection(openJournal(id))).toBe('Close other MIRL windows before opening this manuscript.');
    old.close();
    // The blocked request now upgrades and is closed at once, so a new open is not blocked by it.
    const j = await journal(id);
    await j.append(bytes(1));
    expect(await j.load()).toEqual([bytes(1)]);
  });

  test('an erased work refuses with MIRL_WORK_ERASED everywhere, before its missing key', async () => {
    const id = freshWorkId();
    const j = await journal(id);
    await j.append(bytes(1));
    await j.permanence.save('A'.repeat(43), new TextEncoder().encode('{}'));
    await eraseWork(id);
    for (const call of [() => j.append(bytes(2)), () => j.load(), () => j.history.list(), () => j.identity(), () => j.permanence.read('A'.repeat(43))]) {
      expect(await rejection(call())).toBe('MIRL_WORK_ERASED');
    }
    expect(await rejection(openJournal(id, { existingOnly: true }))).toBe('MIRL_WORK_ERASED');
    expect(await rejection(openJournal(id))).toBe('MIRL_WORK_ERASED');
    // Erasing a work that was never opened still leaves a tombstone.
    const never = freshWorkId();
    await eraseWork(never);
    expect(await rejection(openJournal(never))).toBe('MIRL_WORK_ERASED');
  });

  test('a marker set by another connection between writes refuses each write and leaves every store as it was', async () => {
    const id = freshWorkId();
    const j = await journal(id);
    const head = await j.append(bytes(1));
    await j.history.mark('manual', 'avant');
    // Another tab erasing this work: here only the marker, so that a write that went through would show.
    const other = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
    const contents = async () =>
      Promise.all(['metadata', 'updates', 'versions'].map((store) => rawRequest(other, store, 'readonly', (s) => s.getAllKeys())));
    try {
      await rawRequest(other, 'metadata', 'readwrite', (s) => s.put(true, 'erased'));
      const before = await contents();
      const writes: [string, () => Promise<unknown>][] = [
        ['append', () => j.append(bytes(2))],
        ['a second append', () => j.append(bytes(3))],
        ['merged state', () => j.mergedState.write(bytes(9, 9), head)],
        ['version', () => j.history.mark('manual', 'après')],
        ['receipt', () => j.permanence.save('A'.repeat(43), new TextEncoder().encode('{}'))],
        ['restore', () => j.archive.restore(archive([1]), 'a'.repeat(64))],
      ];
      for (const [name, write] of writes) expect([name, await rejection(write())]).toEqual([name, 'MIRL_WORK_ERASED']);
      expect(await contents()).toEqual(before);
      // Appends made at once, as a burst of saves would, are refused alike.
      const burst = await Promise.all([1, 2, 3].map((n) => rejection(j.append(bytes(n, n)))));
      expect(burst).toEqual(['MIRL_WORK_ERASED', 'MIRL_WORK_ERASED', 'MIRL_WORK_ERASED']);
      expect(await contents()).toEqual(before);
    } finally {
      other.close();
    }
  });
});

describe('Journal archives', () => {
  const hashA = 'a'.repeat(64);
  const hashB = 'b'.repeat(64);

  test('restoring the same archive twice writes once; a different archive is refused', async () => {
    const id = freshWorkId();
    const j = await journal(id);
    const v = version(crypto.randomUUID(), 3);
    expect(await j.archive.restore(archive([1, 3], [v]), hashA)).toBe(true);
    expect(await j.archive.restore(archive([1, 3, 4], [v]), hashA)).toBe(false);
    expect(await j.load()).toEqual([bytes(1, 7), bytes(3, 7)]);
    expect(await rejection(j.archive.restore(archive([1]), hashB))).toBe('MIRL_ARCHIVE_REQUIRES_EMPTY_JOURNAL');

    const written = await journal(freshWorkId());
    await written.append(bytes(1));
    expect(await rejection(written.archive.restore(archive([1]), hashA))).toBe('MIRL_ARCHIVE_REQUIRES_EMPTY_JOURNAL');
    expect(await rejection(written.archive.restore(archive([1]), 'A'.repeat(64)))).toBe('Invalid archive identity');
  });

  test('after restoring heads up to 57 the next append is above 57, and the archive reads back', async () => {
    const j = await journal(freshWorkId());
    const versions = [version(crypto.randomUUID(), 10, 'opening'), version(crypto.randomUUID(), 57)];
    await j.archive.restore(archive([2, 10, 57], versions), hashA);
    expect(await j.append(bytes(99))).toBeGreaterThan(57);
    const read = await j.archive.read();
    expect(read.updates.map((u) => u.head).slice(0, 3)).toEqual([2, 10, 57]);
    expect(read.updates[1].bytes).toEqual(bytes(10, 7));
    expect([...read.versions].sort((a, b) => a.head - b.head)).toEqual(versions);
    expect((await j.history.list()).map((v) => v.head)).toEqual([57, 10]);
  });

  test('archive reads stop on abort and refuse an empty journal', async () => {
    const j = await journal(freshWorkId());
    expect(await rejection(j.archive.read())).toBe('MIRL_INVALID_ARCHIVE');
    for (let i = 0; i < 3; i++) await j.append(bytes(i + 1));
    const controller = new AbortController();
    controller.abort();
    await expect(j.archive.read(controller.signal)).rejects.toThrow();
    expect((await j.archive.read()).updates).toHaveLength(3);
  });
});

describe('Journal permanent receipts', () => {
  const ids = ['A'.repeat(43), 'B'.repeat(42) + 'E', 'C'.repeat(42) + '8'];
  const receipt = new TextEncoder().encode('{"r":1}');

  test('saves, reads, lists in pages and validates ids', async () => {
    const j = await journal(freshWorkId());
    expect(await j.permanence.read(ids[0])).toBeNull();
    for (const id of ids) await j.permanence.save(id, receipt);
    expect(await j.permanence.read(ids[1])).toEqual(receipt);
    expect(await j.permanence.list()).toEqual(ids);
    expect(await j.permanence.list(ids[0])).toEqual(ids.slice(1));
    expect(await j.permanence.list(ids[2])).toEqual([]);
    expect(await rejection(j.permanence.read('A'.repeat(42) + 'B'))).toBe('MIRL_INVALID_PERMANENT_RECEIPT_ID');
    expect(await rejection(j.permanence.save(ids[0], new Uint8Array()))).toBe('MIRL_INVALID_PERMANENT_RECEIPT');
  });

  test('an altered receipt is reported unreadable with its cause', async () => {
    const id = freshWorkId();
    const j = await journal(id);
    await j.permanence.save(ids[0], receipt);
    const raw = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
    const key = 'permanence/v1/' + ids[0];
    const stored = await rawRequest(raw, 'metadata', 'readonly', (s) => s.get(key));
    stored.ciphertext[0] ^= 1;
    await rawRequest(raw, 'metadata', 'readwrite', (s) => s.put(stored, key));
    raw.close();
    const error = await j.permanence.read(ids[0]).catch((e: Error) => e);
    expect((error as Error).message).toBe('MIRL_PERMANENT_RECEIPT_UNREADABLE');
    expect((error as Error).cause).toBeInstanceOf(DOMException);
  });
});
