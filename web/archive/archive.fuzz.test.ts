// Seeded mutations of real archives. Whole files mostly stop at the AES-GCM check, so plaintexts are
// also mutated and re-sealed with a known code, which takes every mutation to the parsers behind it.
// Any input may be refused only with an archive code or the platform's decryption error; one that is
// accepted must say exactly what its bytes say.
import * as Y from 'yjs';
import { readWorkView } from '../model';
import { replayUpdates } from '../writer';
import { below, fuzz, fuzzIterations, fuzzSeed, mutate, prng } from '../testing';
import { bytesOf, indexOf, keyAndCode, metaOf, opened, sampleWork, sealed, v1Plaintext, v2Plaintext } from './fixtures';
import { readArchive, type ReadArchive } from './read-archive';
import { readWorkshop } from './read-workshop';
import { writeArchive } from './write-archive';
import { writeWorkshop } from './write-workshop';

const REFUSALS = new Set([
  'MIRL_INVALID_ARCHIVE',
  'MIRL_INVALID_RECOVERY_CODE',
  'MIRL_WORK_CAPACITY',
  'MIRL_INVALID_WORKSHOP_ARCHIVE',
  'MIRL_INVALID_WORKSHOP_CODE',
]);

/** Resolves to the result, or to null when the refusal was one the readers may give. */
async function refusedOrRead<T>(promise: Promise<T>): Promise<T | null> {
  try {
    return await promise;
  } catch (e) {
    if (e instanceof DOMException && e.name === 'OperationError') return null;
    if (e instanceof Error && REFUSALS.has(e.message)) return null;
    throw new Error(`unexpected failure: ${e instanceof Error ? `${e.name}: ${e.message}` : String(e)}`);
  }
}

/** The index and update bytes a format 2 plaintext holds, read by the byte table alone. */
function tableOf(pt: Uint8Array): { createdAt: unknown; versions: unknown; updates: [number, number[]][] } {
  const view = new DataView(pt.buffer, pt.byteOffset, pt.byteLength);
  const L = view.getUint32(0);
  const meta = JSON.parse(new TextDecoder().decode(pt.subarray(4, 4 + L)));
  const N = view.getUint32(4 + L);
  let at = 8 + L + 12 * N;
  const updates: [number, number[]][] = [];
  for (let i = 0; i < N; i++) {
    const e = 8 + L + 12 * i;
    const length = view.getUint32(e + 8);
    updates.push([Number(view.getBigUint64(e)), [...pt.subarray(at, at + length)]]);
    at += length;
  }
  if (at !== pt.length) throw new Error(`accepted a plaintext whose index ends at ${at} of ${pt.length}`);
  return { createdAt: meta.createdAt, versions: meta.versions, updates };
}

/**
 * An accepted archive's work must open as the Writer opens a restored journal (the same bounded
 * replay; Yjs may treat a malformed update differently alone and merged) with the title reported.
 */
async function checkReadable(read: ReadArchive): Promise<void> {
  const doc = new Y.Doc();
  await replayUpdates(doc, read.data.updates.map((u) => u.bytes), 'replay');
  if (readWorkView(doc).title !== read.title) throw new Error('accepted an archive whose title differs from its work');
  doc.destroy();
}

const works = [sampleWork('Premier', [1, 3]), sampleWork('Second', [2], 3)];
const { key, code } = keyAndCode();
const iterations = fuzzIterations(250);
// Long runs take as long as they need; a hang still ends the bounded run.
const timeout = Math.max(30_000, iterations * 10);

describe('archive readers under mutation', () => {
  test('whole work archive files', async () => {
    const files = await Promise.all(works.map((w) => writeArchive(w.data, undefined, code).then((a) => a.bytes)));
    await fuzz(files, iterations, async (input) => {
      const read = await refusedOrRead(readArchive(input, code));
      // Only an unchanged file gets past the tag.
      if (read && !files.some((f) => f.length === input.length && f.every((b, i) => b === input[i]))) throw new Error('accepted an altered file');
      await refusedOrRead(readWorkshop(input, 'MIRLW1.' + code.slice(7)));
    });
  }, timeout);

  test('format 2 plaintexts re-sealed with a known code', async () => {
    const plaintexts = works.map((w) => v2Plaintext(metaOf(w.data), indexOf(w.data), bytesOf(w.data)));
    await fuzz(plaintexts, iterations, async (pt) => {
      const read = await refusedOrRead(readArchive(await sealed('MIRLPK2\n', key, pt), code));
      if (!read) return;
      const table = tableOf(pt);
      const got = read.data.updates.map((u) => [u.head, [...u.bytes]]);
      if (JSON.stringify(got) !== JSON.stringify(table.updates)) throw new Error('accepted updates that differ from the index');
      if (JSON.stringify(read.data.versions) !== JSON.stringify(table.versions) || read.createdAt !== table.createdAt) {
        throw new Error('accepted metadata that differs from the file');
      }
      await checkReadable(read);
    }, { maxGrowth: 64 });
  }, timeout);

  test('update bytes mutated in place, with their index kept consistent', async () => {
    // The mutation lands in one Yjs update, so the replay and the work check meet malformed updates.
    const random = prng(fuzzSeed() + 1);
    const seeds = works.map((w) => w.data);
    for (let i = 0; i < iterations; i++) {
      const data = seeds[below(random, seeds.length)];
      const which = below(random, data.updates.length);
      const updates = data.updates.map((u, j) => ({ head: u.head, bytes: j === which ? mutate(random, u.bytes, 32) : u.bytes })).filter((u) => u.bytes.length > 0);
      const heads = new Set(updates.map((u) => u.head));
      const meta = { ...metaOf(data), versions: data.versions.filter((v) => heads.has(v.head)) };
      const pt = v2Plaintext(meta, updates.map((u) => [u.head, u.bytes.length]), updates.map((u) => u.bytes), updates.length);
      try {
        const read = await refusedOrRead(readArchive(await sealed('MIRLPK2\n', key, pt), code));
        if (read) await checkReadable(read);
      } catch (e) {
        // The seeds hold random ids, so the failing updates themselves are what replays the case.
        const replay = updates.map((u) => Buffer.from(u.bytes).toString('base64')).join(' ');
        throw new Error(`iteration ${i}: ${(e as Error).message}\nupdates: ${replay}`);
      }
    }
  }, timeout);

  test('format 1 plaintexts re-sealed with a known code', async () => {
    const plaintexts = works.map((w) =>
      v1Plaintext({ version: 1, createdAt: 1, versions: w.data.versions, updates: indexOf(w.data).map(([head, length]) => ({ head, length })) }, bytesOf(w.data)),
    );
    await fuzz(plaintexts, iterations, async (pt) => {
      const read = await refusedOrRead(readArchive(await sealed('MIRLPK1\n', key, pt), code));
      if (read) await checkReadable(read);
    }, { maxGrowth: 64 });
  }, timeout);

  test('workshop plaintexts re-sealed with a known code', async () => {
    const written = await writeWorkshop(
      works.map((w, i) => ({ id: `aaaaaaaa-0000-4000-8000-00000000000${i}`, createdAt: i, archived: i === 1, data: w.data })),
      'aaaaaaaa-0000-4000-8000-000000000000',
    );
    const pt = await opened(written.bytes, new Uint8Array(Buffer.from(written.code.slice(7), 'base64url')));
    const { key: wkey, code: wcode } = keyAndCode('MIRLW1.');
    await fuzz([pt], iterations, async (input) => {
      const read = await refusedOrRead(readWorkshop(await sealed('MIRLWS1\n', wkey, input), wcode));
      if (read) for (const b of read.books) await checkReadable(b.archive);
    }, { maxGrowth: 64 });
  }, timeout);
});
