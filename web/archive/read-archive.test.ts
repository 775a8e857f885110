import { createHash } from 'node:crypto';
import { WorkKey, workMap, initializeWork } from '../model';
import * as Y from 'yjs';
import {
  bytesOf,
  concat,
  indexOf,
  keyAndCode,
  metaOf,
  rawUpdate,
  recordId,
  sampleWork,
  sealed,
  u32,
  v1Plaintext,
  v2Plaintext,
} from './fixtures';
import { readArchive } from './read-archive';

const sample = sampleWork();
const { data } = sample;
const { key, code } = keyAndCode();
const PK2 = 'MIRLPK2\n';
const PK1 = 'MIRLPK1\n';
const sha = (b: Uint8Array) => createHash('sha256').update(b).digest('hex');

const v2 = (meta: unknown = metaOf(data), index: (readonly [number | bigint, number])[] = indexOf(data), bytes = bytesOf(data), count?: number) =>
  sealed(PK2, key, v2Plaintext(meta, index, bytes, count));
const v1meta = (extra: Record<string, unknown> = {}) => ({
  version: 1,
  createdAt: 1_700_000_000_000,
  versions: data.versions,
  updates: indexOf(data).map(([head, length]) => ({ head, length })),
  ...extra,
});

async function errorOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (e) {
    return e instanceof DOMException ? e.name : (e as Error).message;
  }
  return 'accepted';
}

describe('readArchive', () => {
  test('reads format 2 with every update, version, title, creation time and the file hash', async () => {
    const file = await v2();
    const read = await readArchive(file, code);
    expect(read.title).toBe('Les Marées');
    expect(read.createdAt).toBe(1_700_000_000_000);
    expect(read.hash).toBe(sha(file));
    expect(read.data.versions).toEqual(data.versions);
    expect(read.data.updates.map((u) => [u.head, [...u.bytes]])).toEqual(data.updates.map((u) => [u.head, [...u.bytes]]));
    // Every update is a view of one decrypted buffer, not a copy.
    const buffers = new Set(read.data.updates.map((u) => u.bytes.buffer));
    expect(buffers.size).toBe(1);
  });

  test('reads format 1 and a code typed with spaces and line breaks around it', async () => {
    const file = await sealed(PK1, key, v1Plaintext(v1meta(), bytesOf(data)));
    const read = await readArchive(file, `  \n${code}\t `);
    expect(read.title).toBe('Les Marées');
    expect(read.data.updates.map((u) => u.head)).toEqual(data.updates.map((u) => u.head));
  });

  test('accepts heads with gaps and no versions at all', async () => {
    const gapped = sampleWork('Écart', [], 7).data;
    const read = await readArchive(await v2(metaOf(gapped), indexOf(gapped), bytesOf(gapped)), code);
    expect(read.data.updates.map((u) => u.head)).toEqual(gapped.updates.map((_, i) => 7 * (i + 1)));
    expect(read.data.versions).toEqual([]);
  });

  test('a format 1 metadata block of exactly 1,048,576 bytes reads, one byte more is refused', async () => {
    const json = JSON.stringify(v1meta());
    const padded = (size: number) => json + ' '.repeat(size - json.length);
    const ok = await sealed(PK1, key, v1Plaintext(padded(1_048_576), bytesOf(data)));
    expect((await readArchive(ok, code)).title).toBe('Les Marées');
    const tooLong = await sealed(PK1, key, v1Plaintext(padded(1_048_577), bytesOf(data)));
    expect(await errorOf(readArchive(tooLong, code))).toBe('MIRL_INVALID_ARCHIVE');
  });

  const lastChar = code.at(-1) as string;
  // The last of 43 characters carries 4 bits of data and 2 spare bits: these decode to the same key.
  const sameBits = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'.split('').find((c) => {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    return c !== lastChar && alphabet.indexOf(c) >> 2 === alphabet.indexOf(lastChar) >> 2;
  }) as string;

  test.each<[string, () => Promise<Uint8Array>, string | (() => string), string]>([
    ['another magic', () => sealed('MIRLPK3\n', key, v2Plaintext(metaOf(data), indexOf(data), bytesOf(data))), code, 'MIRL_INVALID_ARCHIVE'],
    ['a workshop magic', () => sealed('MIRLWS1\n', key, v2Plaintext(metaOf(data), indexOf(data), bytesOf(data))), code, 'MIRL_INVALID_ARCHIVE'],
    ['39 bytes', async () => (await v2()).slice(0, 39), code, 'MIRL_INVALID_ARCHIVE'],
    ['33,554,433 bytes', async () => concat(await v2(), new Uint8Array(33_554_433 - (await v2()).length)), code, 'MIRL_INVALID_ARCHIVE'],
    ['the last byte changed', async () => { const f = await v2(); f[f.length - 1] ^= 1; return f; }, code, 'OperationError'],
    ['a byte of the magic swapped for the other format', async () => { const f = await v2(); f[6] = 0x31; return f; }, code, 'OperationError'],
    ['another valid code', () => v2(), () => keyAndCode().code, 'OperationError'],
    ['a last character with the same bits', () => v2(), () => code.slice(0, -1) + sameBits, 'MIRL_INVALID_RECOVERY_CODE'],
    ['a workshop code', () => v2(), () => 'MIRLW1.' + code.slice(7), 'MIRL_INVALID_RECOVERY_CODE'],
    ['a padded code', () => v2(), () => code.slice(0, -1) + '=', 'MIRL_INVALID_RECOVERY_CODE'],
    ['a code one character short', () => v2(), () => code.slice(0, -1), 'MIRL_INVALID_RECOVERY_CODE'],
    ['L past the plaintext', () => sealed(PK2, key, concat(u32(1000), '{}')), code, 'MIRL_INVALID_ARCHIVE'],
    ['metadata that is not UTF-8', () => v2(concat('{"version":2,"createdAt":1,"versions":[],"x":"', new Uint8Array([0xc3, 0x28]), '"}')), code, 'MIRL_INVALID_ARCHIVE'],
    ['metadata behind a byte-order mark', () => v2('\ufeff' + JSON.stringify(metaOf(data))), code, 'MIRL_INVALID_ARCHIVE'],
    ['metadata of version 1 in format 2', () => v2({ ...metaOf(data), version: 1 }), code, 'MIRL_INVALID_ARCHIVE'],
    ['metadata with an extra key', () => v2({ ...metaOf(data), title: 'x' }), code, 'MIRL_INVALID_ARCHIVE'],
    ['format 2 metadata carrying updates', () => v2({ ...metaOf(data), updates: [] }), code, 'MIRL_INVALID_ARCHIVE'],
    ['a __proto__ key', () => v2('{"version":2,"createdAt":1,"versions":[],"__proto__":{}}'), code, 'MIRL_INVALID_ARCHIVE'],
    ['a creation time past the date range', () => v2({ ...metaOf(data), createdAt: 8_640_000_000_000_001 }), code, 'MIRL_INVALID_ARCHIVE'],
    ['a fractional creation time', () => v2({ ...metaOf(data), createdAt: 1.5 }), code, 'MIRL_INVALID_ARCHIVE'],
    ['10,001 versions', () => v2({ ...metaOf(data), versions: Array.from({ length: 10_001 }, (_, i) => ({ ...data.versions[0], id: recordId(i + 1) })) }), code, 'MIRL_INVALID_ARCHIVE'],
    ['an invalid version kind', () => v2({ ...metaOf(data), versions: [{ ...data.versions[0], kind: 'other' }] }), code, 'MIRL_INVALID_ARCHIVE'],
    ['a version with an extra field', () => v2({ ...metaOf(data), versions: [{ ...data.versions[0], note: '' }] }), code, 'MIRL_INVALID_ARCHIVE'],
    ['two versions with one id', () => v2({ ...metaOf(data), versions: [data.versions[0], { ...data.versions[1], id: data.versions[0].id }] }), code, 'MIRL_INVALID_ARCHIVE'],
    ['a version at a head not in the index', () => v2({ ...metaOf(data), versions: [{ ...data.versions[0], head: data.updates.length + 1 }] }), code, 'MIRL_INVALID_ARCHIVE'],
    ['metadata filling the plaintext, no count', () => sealed(PK2, key, concat(u32(JSON.stringify(metaOf(data)).length), JSON.stringify(metaOf(data)))), code, 'MIRL_INVALID_ARCHIVE'],
    ['a count of 0', () => v2(metaOf(data), indexOf(data), bytesOf(data), 0), code, 'MIRL_INVALID_ARCHIVE'],
    ['a count the plaintext cannot hold', () => v2(metaOf(data), indexOf(data), bytesOf(data), 1_000_000), code, 'MIRL_INVALID_ARCHIVE'],
    ['a first head of 0', () => v2(metaOf(data), indexOf(data).map(([h, l], i) => [i === 0 ? 0 : h, l])), code, 'MIRL_INVALID_ARCHIVE'],
    ['two equal heads', () => v2({ ...metaOf(data), versions: [] }, indexOf(data).map(([h, l], i) => [i === 1 ? 1 : h, l])), code, 'MIRL_INVALID_ARCHIVE'],
    ['a head beyond 2^53 - 1', () => v2({ ...metaOf(data), versions: [] }, indexOf(data).map(([h, l], i) => [i === data.updates.length - 1 ? 2n ** 53n : h, l])), code, 'MIRL_INVALID_ARCHIVE'],
    ['an update of length 0', () => v2(metaOf(data), [...indexOf(data), [99, 0]]), code, 'MIRL_INVALID_ARCHIVE'],
    ['a length past the end', () => v2(metaOf(data), indexOf(data).map(([h, l], i) => [h, i === data.updates.length - 1 ? l + 1 : l])), code, 'MIRL_INVALID_ARCHIVE'],
    ['an index ending one byte before the plaintext', () => v2(metaOf(data), indexOf(data), [...bytesOf(data), new Uint8Array(1)]), code, 'MIRL_INVALID_ARCHIVE'],
    ['update bytes that are not Yjs', () => v2({ ...metaOf(data), versions: [] }, [[1, 40]], [new Uint8Array(40).fill(0xff)]), code, 'MIRL_INVALID_ARCHIVE'],
    ['a document that is not a work', () => { const u = rawUpdate((d) => d.getMap('other').set('a', 1)); return v2({ ...metaOf(data), versions: [] }, [[1, u.length]], [u]); }, code, 'MIRL_INVALID_ARCHIVE'],
    ['a work without a chapter', () => {
      const u = rawUpdate((d) => { initializeWork(d, 'T', 'C', 'S'); (workMap(d).get(WorkKey.chapters) as Y.Array<unknown>).delete(0, 1); });
      return v2({ ...metaOf(data), versions: [] }, [[1, u.length]], [u]);
    }, code, 'MIRL_INVALID_ARCHIVE'],
    ['a work of 2001 chapters', () => {
      const u = rawUpdate((d) => { initializeWork(d, 'T', 'C', 'S'); (workMap(d).get(WorkKey.chapters) as Y.Array<unknown>).push(Array.from({ length: 2000 }, (_, i) => `Chapitre ${i}`)); });
      return v2({ ...metaOf(data), versions: [] }, [[1, u.length]], [u]);
    }, code, 'MIRL_WORK_CAPACITY'],
    ['metadata nested a million arrays deep', () => v2('['.repeat(1_000_000) + ']'.repeat(1_000_000)), code, 'MIRL_INVALID_ARCHIVE'],
    ['an update holding a value nested a million arrays deep', () => {
      // A map value [[…'z'…]]: lib0 writes each level as 0x75 0x01 and decodes it by recursion.
      const u = concat(Buffer.from('0101809ab1da0b00280104776f726b046465657001', 'hex'), new Uint8Array(2_000_000).map((_, i) => (i % 2 ? 0x01 : 0x75)), Buffer.from('77017a00', 'hex'));
      return v2({ ...metaOf(data), versions: [] }, [...indexOf(data), [99, u.length]].map(([h, l], i, all) => [i === all.length - 1 ? 99 : h, l]), [...bytesOf(data), u]);
    }, code, 'MIRL_INVALID_ARCHIVE'],
    ['format 1 with no updates listed', () => sealed(PK1, key, v1Plaintext(v1meta({ updates: [], versions: [] }), [])), code, 'MIRL_INVALID_ARCHIVE'],
    ['format 1 with an entry of three keys', () => sealed(PK1, key, v1Plaintext(v1meta({ updates: v1meta().updates.map((u) => ({ ...u, at: 0 })) }), bytesOf(data))), code, 'MIRL_INVALID_ARCHIVE'],
    ['format 1 whose entries stop short', () => sealed(PK1, key, v1Plaintext(v1meta(), [...bytesOf(data), new Uint8Array(3)])), code, 'MIRL_INVALID_ARCHIVE'],
    ['format 1 metadata in a format 2 file', () => sealed(PK2, key, v1Plaintext(v1meta(), bytesOf(data))), code, 'MIRL_INVALID_ARCHIVE'],
  ])('refuses %s', async (_name, file, codeFor, expected) => {
    const c = typeof codeFor === 'function' ? codeFor() : codeFor;
    expect(await errorOf(readArchive(await file(), c))).toBe(expected);
  });

  test('stops with the abort error, before and during the walk', async () => {
    const file = await v2();
    const before = new AbortController();
    before.abort();
    expect(await errorOf(readArchive(file, code, before.signal))).toBe('AbortError');

    // Many small updates: the walk and the replay yield, and the abort lands there.
    const doc = new Y.Doc();
    const many: { head: number; bytes: Uint8Array }[] = [];
    doc.on('update', (u: Uint8Array) => many.push({ head: many.length + 1, bytes: u }));
    initializeWork(doc, 'Long', 'C', 'S');
    const text = (workMap(doc).get(WorkKey.scenes) as Y.Array<Y.Map<unknown>>).get(0).get('text') as Y.Text;
    for (let i = 0; i < 20_000; i++) text.insert(text.length, 'x');
    const big = { updates: many, versions: [] };
    const bigFile = await v2(metaOf(big), indexOf(big), bytesOf(big));
    const during = new AbortController();
    const reading = readArchive(bigFile, code, during.signal);
    setTimeout(() => during.abort(), 0);
    expect(await errorOf(reading)).toBe('AbortError');
  });
});
