import { archiveMarkdown } from './render';
import { keyOf, opened, sampleWork } from './fixtures';
import { readArchive } from './read-archive';
import { newRecoveryCode } from './recovery-code';
import { planArchive, writeArchive } from './write-archive';

const sample = sampleWork();

async function errorOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (e) {
    return e instanceof DOMException ? e.name : (e as Error).message;
  }
  return 'accepted';
}

/** Parses a format 2 plaintext by the byte table, independently of the reader. */
function parseV2(pt: Uint8Array) {
  const view = new DataView(pt.buffer, pt.byteOffset, pt.byteLength);
  const L = view.getUint32(0);
  const metadata = new TextDecoder().decode(pt.subarray(4, 4 + L));
  const N = view.getUint32(4 + L);
  const index: [number, number][] = [];
  for (let i = 0; i < N; i++) {
    const at = 8 + L + 12 * i;
    index.push([Number(view.getBigUint64(at)), view.getUint32(at + 8)]);
  }
  let at = 8 + L + 12 * N;
  const bytes = index.map(([, length]) => [...pt.subarray(at, (at += length))]);
  return { metadata, index, bytes, rest: pt.length - at };
}

describe('writeArchive', () => {
  test('lays the plaintext out by the byte table, sealed under the magic with the code as key', async () => {
    const before = Date.now();
    const { bytes, code } = await writeArchive(sample.data);
    expect(code).toMatch(/^MIRLR1\.[A-Za-z0-9_-]{43}$/);
    expect(new TextDecoder().decode(bytes.subarray(0, 8))).toBe('MIRLPK2\n');
    const parsed = parseV2(await opened(bytes, keyOf(code)));
    const meta = JSON.parse(parsed.metadata);
    expect(Object.keys(meta)).toEqual(['version', 'createdAt', 'versions']);
    expect(meta.version).toBe(2);
    expect(meta.createdAt).toBeGreaterThanOrEqual(before);
    expect(meta.versions).toEqual(sample.data.versions);
    expect(parsed.index).toEqual(sample.data.updates.map((u) => [u.head, u.bytes.length]));
    expect(parsed.bytes).toEqual(sample.data.updates.map((u) => [...u.bytes]));
    expect(parsed.rest).toBe(0);
    expect(bytes.length).toBe(20 + 8 + parsed.metadata.length + sample.data.updates.reduce((n, u) => n + 12 + u.bytes.length, 0) + 16);
  });

  test('round-trips through the reader, keeps a given code and renders every version', async () => {
    const existing = newRecoveryCode();
    const { bytes, code } = await writeArchive(sample.data, undefined, existing);
    expect(code).toBe(existing);
    const read = await readArchive(bytes, code);
    expect(read.data).toEqual(sample.data);
    expect(await archiveMarkdown(read)).toBe(sample.markdownAt.get(sample.data.updates.at(-1)!.head));
    for (const v of sample.data.versions) expect(await archiveMarkdown(read, v.id)).toBe(sample.markdownAt.get(v.head));
    expect(await errorOf(archiveMarkdown(read, '00000000-0000-4000-8000-00000000ffff'))).toBe('MIRL_VERSION_NOT_FOUND');
  });

  test('reduces version records to their five fields, in the order given', async () => {
    const versions = [...sample.data.versions].reverse().map((v) => ({ ...v, extra: 1 }));
    // checkArchiveData refuses nothing about extra fields of versions it reduces.
    const { bytes, code } = await writeArchive({ updates: sample.data.updates, versions });
    const meta = JSON.parse(parseV2(await opened(bytes, keyOf(code))).metadata);
    expect(meta.versions).toEqual([...sample.data.versions].reverse());
  });

  test('refuses data that is not archive data, a work that does not read, and a bad given code', async () => {
    const [first, second] = sample.data.updates;
    const cases: [unknown, string][] = [
      [{ updates: [], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
      [{ updates: [second, first], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
      [{ updates: [first], versions: [sample.data.versions[1]] }, 'MIRL_INVALID_ARCHIVE'],
      [{ updates: [{ head: 1, bytes: new Uint8Array([1, 2, 3]) }], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
      // Only the chapter-and-scene step without the first update: no work to read.
      [{ updates: [second], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
    ];
    for (const [data, expected] of cases) expect(await errorOf(writeArchive(data as never))).toBe(expected);
    expect(await errorOf(writeArchive(sample.data, undefined, 'MIRLR1.abc'))).toBe('MIRL_INVALID_RECOVERY_CODE');
  });

  test('the sealed file may be 33,554,432 bytes, not one more', () => {
    // 8 + L + (12 + n) + 36 for one update of n bytes and no versions.
    const L = JSON.stringify({ version: 2, createdAt: 1, versions: [] }).length;
    const fits = 33_554_432 - 36 - 8 - L - 12;
    const one = (n: number) => ({ updates: [{ head: 1, bytes: new Uint8Array(n) }], versions: [] });
    expect(planArchive(one(fits), 1).fileBytes).toBe(33_554_432);
    expect(() => planArchive(one(fits + 1), 1)).toThrow('MIRL_ARCHIVE_TOO_LARGE');
  });

  test('an aborted signal stops it with the abort error', async () => {
    const controller = new AbortController();
    controller.abort();
    expect(await errorOf(writeArchive(sample.data, controller.signal))).toBe('AbortError');
  });
});
