import { createHash } from 'node:crypto';
import * as Y from 'yjs';
import { initializeWork, WorkKey, workMap } from '../model';
import {
  bytesOf,
  indexOf,
  keyAndCode,
  keyOf,
  metaOf,
  opened,
  rawUpdate,
  sampleWork,
  sealed,
  v1Plaintext,
  v2Plaintext,
  workshopPlaintext,
} from './fixtures';
import { readWorkshop } from './read-workshop';
import { writeWorkshop, type WorkshopBookData } from './write-workshop';

const sha = (b: Uint8Array) => createHash('sha256').update(b).digest('hex');
const ids = ['aaaaaaaa-1111-4111-8111-111111111111', 'bbbbbbbb-2222-4222-8222-222222222222', 'cccccccc-3333-4333-8333-333333333333'];
const works = [sampleWork('Premier'), sampleWork('Deuxième'), sampleWork('Troisième')];

async function errorOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (e) {
    return e instanceof DOMException ? e.name : (e as Error).message;
  }
  return 'accepted';
}

describe('writeWorkshop', () => {
  const books: WorkshopBookData[] = works.map((w, i) => ({ id: ids[i], createdAt: 1_600_000_000_000 + i, archived: i === 2, data: w.data }));

  test('round-trips three works with their ids, creation dates, archived flags and the active id', async () => {
    const written = await writeWorkshop(books, ids[1]);
    expect(written.count).toBe(3);
    expect(written.code).toMatch(/^MIRLW1\.[A-Za-z0-9_-]{43}$/);
    const read = await readWorkshop(written.bytes, ` ${written.code}\n`);
    expect(read.createdAt).toBe(written.createdAt);
    expect(read.activeId).toBe(ids[1]);
    expect(read.hash).toBe(sha(written.bytes));
    expect(read.books.map((b) => [b.id, b.createdAt, b.archived, b.archive.title])).toEqual([
      [ids[0], 1_600_000_000_000, false, 'Premier'],
      [ids[1], 1_600_000_000_001, false, 'Deuxième'],
      [ids[2], 1_600_000_000_002, true, 'Troisième'],
    ]);
    read.books.forEach((b, i) => expect(b.archive.data).toEqual(works[i].data));
  });

  test('lays out M, the manifest and each work archive sealed with its own fresh code', async () => {
    const written = await writeWorkshop(books, ids[0]);
    expect(new TextDecoder().decode(written.bytes.subarray(0, 8))).toBe('MIRLWS1\n');
    const pt = await opened(written.bytes, keyOf(written.code));
    const M = new DataView(pt.buffer).getUint32(0);
    const manifest = JSON.parse(new TextDecoder().decode(pt.subarray(4, 4 + M)));
    expect(Object.keys(manifest)).toEqual(['version', 'createdAt', 'activeId', 'books']);
    expect(manifest.version).toBe(1);
    expect(manifest.books.map((b: object) => Object.keys(b))).toEqual(books.map(() => ['id', 'createdAt', 'archived', 'code', 'length']));
    expect(new Set(manifest.books.map((b: { code: string }) => b.code)).size).toBe(3);
    let at = 4 + M;
    for (const [i, book] of manifest.books.entries()) {
      const slice = pt.subarray(at, (at += book.length));
      expect(new TextDecoder().decode(slice.subarray(0, 8))).toBe('MIRLPK2\n');
      const inner = await opened(slice, keyOf(book.code));
      expect(inner.subarray(inner.length - works[i].data.updates.at(-1)!.bytes.length)).toEqual(works[i].data.updates.at(-1)!.bytes);
    }
    expect(at).toBe(pt.length);
  });

  test('refuses a bad book list, bad data and sizes beyond the bounds', async () => {
    // The largest archive: 8 + L + 12 + n + 36 = 33,554,432 bytes.
    const L = JSON.stringify({ version: 2, createdAt: Date.now(), versions: [] }).length;
    const big = { updates: [{ head: 1, bytes: new Uint8Array(33_554_432 - 36 - 8 - 12 - L) }], versions: [] };
    const cases: [unknown, unknown, string][] = [
      [[], ids[0], 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
      [[books[0], { ...books[1], id: ids[0] }], ids[0], 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
      [[{ ...books[0], id: ids[0].toUpperCase() }], ids[0].toUpperCase(), 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
      [books, ids[2], 'MIRL_INVALID_WORKSHOP_ARCHIVE'], // the active work is archived
      [books, '44444444-4444-4444-8444-444444444444', 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
      [[{ ...books[0], createdAt: -1 }], ids[0], 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
      [[{ ...books[0], data: { updates: [], versions: [] } }], ids[0], 'MIRL_INVALID_ARCHIVE'],
      [[{ ...books[0], data: { ...big, updates: [{ head: 1, bytes: new Uint8Array(big.updates[0].bytes.length + 1) }] } }], ids[0], 'MIRL_ARCHIVE_TOO_LARGE'],
      // Four archives of the largest size are 40 bytes too many for one workshop.
      [ids.concat('44444444-4444-4444-8444-444444444444').map((id) => ({ id, createdAt: 0, archived: false, data: big })), ids[0], 'MIRL_WORKSHOP_TOO_LARGE'],
    ];
    for (const [list, active, expected] of cases) expect(await errorOf(writeWorkshop(list as never, active as string))).toBe(expected);
  });
});

describe('readWorkshop', () => {
  const { key, code } = keyAndCode('MIRLW1.');
  const inner = works.map(() => keyAndCode());
  let archives: Uint8Array[];
  beforeAll(async () => {
    archives = await Promise.all(works.map((w, i) => sealed('MIRLPK2\n', inner[i].key, v2Plaintext(metaOf(w.data), indexOf(w.data), bytesOf(w.data)))));
  });
  const entry = (i: number, extra: Record<string, unknown> = {}) => ({ id: ids[i], createdAt: 1_000 + i, archived: false, code: inner[i].code, length: archives[i].length, ...extra });
  const manifest = (books: unknown[] = [entry(0), entry(1)], extra: Record<string, unknown> = {}) => ({ version: 1, createdAt: 5_000, activeId: ids[0], books, ...extra });
  const file = (m: unknown = manifest(), parts: Uint8Array[] = archives.slice(0, 2)) => sealed('MIRLWS1\n', key, workshopPlaintext(m, parts));

  test('reads a workshop written by the byte table', async () => {
    const bytes = await file();
    const read = await readWorkshop(bytes, code);
    expect(read).toMatchObject({ createdAt: 5_000, activeId: ids[0], hash: sha(bytes) });
    expect(read.books.map((b) => [b.id, b.createdAt, b.archived, b.archive.title, b.archive.hash])).toEqual([
      [ids[0], 1_000, false, 'Premier', sha(archives[0])],
      [ids[1], 1_001, false, 'Deuxième', sha(archives[1])],
    ]);
  });

  const capacity = () => {
    const u = rawUpdate((d: Y.Doc) => {
      initializeWork(d, 'T', 'C', 'S');
      (workMap(d).get(WorkKey.chapters) as Y.Array<unknown>).push(Array.from({ length: 2000 }, (_, i) => `Chapitre ${i}`));
    });
    return sealed('MIRLPK2\n', inner[0].key, v2Plaintext({ version: 2, createdAt: 1, versions: [] }, [[1, u.length]], [u]));
  };
  const withArchive = async (bytes: Promise<Uint8Array>) => {
    const a = await bytes;
    return file(manifest([entry(0, { length: a.length })]), [a]);
  };

  test.each<[string, () => Promise<Uint8Array>, string, string]>([
    ['two byte-identical archives', () => file(manifest([entry(0), entry(1, { code: inner[0].code, length: archives[0].length })]), [archives[0], archives[0]]), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a work magic', async () => (await sealed('MIRLPK2\n', key, workshopPlaintext(manifest(), archives.slice(0, 2)))), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['39 bytes', async () => (await file()).slice(0, 39), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['134,217,729 bytes', async () => { const f = new Uint8Array(134_217_729); f.set(await file()); return f; }, code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a work recovery code', () => file(), 'MIRLR1.' + code.slice(7), 'MIRL_INVALID_WORKSHOP_CODE'],
    ['another workshop code', () => file(), keyAndCode('MIRLW1.').code, 'OperationError'],
    ['an altered last byte', async () => { const f = await file(); f[f.length - 1] ^= 0x80; return f; }, code, 'OperationError'],
    ['M of 0', () => sealed('MIRLWS1\n', key, new Uint8Array(8)), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['M above 4,194,304', () => file(JSON.stringify(manifest()) + ' '.repeat(4_194_305 - JSON.stringify(manifest()).length)), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a manifest of version 2', () => file(manifest(undefined, { version: 2 })), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a manifest with an extra key', () => file(manifest(undefined, { title: 'x' })), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['no books', () => file(manifest([]), []), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a book with an extra key', () => file(manifest([entry(0, { title: 'x' }), entry(1)])), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['an upper-case id', () => file(manifest([entry(0, { id: ids[0].toUpperCase() }), entry(1)], { activeId: ids[0].toUpperCase() })), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['two books with one id', () => file(manifest([entry(0), entry(1, { id: ids[0] })])), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['an archived active work', () => file(manifest([entry(0, { archived: true }), entry(1)])), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['an active id naming no book', () => file(manifest(undefined, { activeId: ids[2] })), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a book code with a trailing space', () => file(manifest([entry(0, { code: inner[0].code + ' ' }), entry(1)])), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a book length of 35', () => file(manifest([entry(0, { length: 35 }), entry(1, { length: archives[0].length + archives[1].length - 35 })])), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['lengths one byte short of the plaintext', () => file(manifest(), [...archives.slice(0, 2), new Uint8Array(1)]), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a book sealed under another code than listed', () => file(manifest([entry(0, { code: inner[1].code }), entry(1)])), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a format 1 archive inside', () => withArchive(sealed('MIRLPK1\n', inner[0].key, v1Plaintext({ version: 1, createdAt: 1, versions: [], updates: indexOf(works[0].data).map(([head, length]) => ({ head, length })) }, bytesOf(works[0].data)))), code, 'MIRL_INVALID_WORKSHOP_ARCHIVE'],
    ['a work beyond capacity inside', () => withArchive(capacity()), code, 'MIRL_WORK_CAPACITY'],
  ])('refuses %s', async (_name, make, c, expected) => {
    expect(await errorOf(readWorkshop(await make(), c))).toBe(expected);
  });
});
