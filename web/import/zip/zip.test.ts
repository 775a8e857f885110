import { deflateRawSync } from 'node:zlib';
import { crc32 } from './crc32';
import { inflateRaw } from './inflate';
import { readWordParts } from './word-parts';
import { docx, documentXml, p } from '../testing/docx';
import { writeZip, type FixtureEntry, type FixtureZip } from '../testing/zip-writer';

const DOC = documentXml(p('Il était une fois « ici » 😀.'));
const code = (promise: Promise<unknown>) =>
  promise.then(
    () => 'accepted',
    (e: Error) => e.message,
  );

const set16 = (b: Uint8Array, at: number, v: number) => new DataView(b.buffer, b.byteOffset).setUint16(at, v, true);
const set32 = (b: Uint8Array, at: number, v: number) => new DataView(b.buffer, b.byteOffset).setUint32(at, v >>> 0, true);
const get32 = (b: Uint8Array, at: number) => new DataView(b.buffer, b.byteOffset).getUint32(at, true);

function withBytes(zip: FixtureZip, extra: Uint8Array, at: number): Uint8Array {
  const out = new Uint8Array(zip.bytes.length + extra.length);
  out.set(zip.bytes.subarray(0, at));
  out.set(extra, at);
  out.set(zip.bytes.subarray(at), at + extra.length);
  return out;
}

const entries = (more: FixtureEntry[] = []): FixtureEntry[] => [
  { name: 'word/document.xml', data: DOC },
  { name: 'word/styles.xml', data: '<w:styles/>', method: 0 },
  ...more,
];

test('crc32 is the ZIP checksum', () => {
  expect(crc32(new TextEncoder().encode('123456789'))).toBe(0xcbf43926);
  expect(crc32(new Uint8Array(0))).toBe(0);
});

describe('a well-formed archive', () => {
  test('gives the document, styles and numbering texts', async () => {
    const bytes = await docx({ document: DOC, numbering: '<n/>' });
    expect(await readWordParts(bytes)).toEqual({ document: DOC, styles: '', numbering: '<n/>' });
  });

  test.each([
    ['with an archive comment', async () => (await writeZip(entries(), { comment: new TextEncoder().encode('commentaire') })).bytes],
    ['with data descriptors and zero local sizes', async () => {
      const zip = await writeZip(entries());
      for (let i = 0; i < zip.local.length; i++) {
        for (const at of [zip.local[i] + 6, zip.central[i] + 8]) set16(zip.bytes, at, 0x0808);
        for (const off of [14, 18, 22]) set32(zip.bytes, zip.local[i] + off, 0);
      }
      return zip.bytes;
    }],
    ['with bytes before the first entry and between entries', async () => {
      const zip = await writeZip(entries([{ name: 'a.txt', data: 'a' }]));
      const gap = new Uint8Array(7);
      const bytes = withBytes(zip, gap, zip.local[1]);
      for (const at of [zip.central[1], zip.central[2]]) set32(bytes, at + 7 + 42, get32(bytes, at + 7 + 42) + 7);
      set32(bytes, zip.end + 7 + 16, zip.directoryOffset + 7);
      return bytes;
    }],
  ])('%s', async (_, make) => {
    expect((await readWordParts(await make())).document).toBe(DOC);
  });
});

type Forge = (zip: FixtureZip) => Uint8Array | void;
const forged = async (forge: Forge, list = entries()) => {
  const zip = await writeZip(list);
  const bytes = forge(zip) ?? zip.bytes;
  return code(readWordParts(bytes));
};

describe('archive structure', () => {
  test.each<[string, Forge, string]>([
    ['fewer than 22 bytes', (z) => z.bytes.subarray(z.bytes.length - 21), 'MIRL_IMPORT_CONTENT'],
    ['no end record', (z) => set32(z.bytes, z.end, 0), 'MIRL_IMPORT_CONTENT'],
    ['bytes after the end record', (z) => withBytes(z, new Uint8Array(3), z.bytes.length), 'MIRL_IMPORT_CONTENT'],
    ['a comment length that passes the end', (z) => set16(z.bytes, z.end + 20, 5), 'MIRL_IMPORT_CONTENT'],
    ['bytes between the directory and the end record', (z) => withBytes(z, new Uint8Array(4), z.end), 'MIRL_IMPORT_CONTENT'],
    ['the same gap counted in the directory size', (z) => {
      const b = withBytes(z, new Uint8Array(46), z.end);
      set32(b, z.end + 46 + 12, get32(b, z.end + 46 + 12) + 46);
      return b;
    }, 'MIRL_IMPORT_CONTENT'],
    ['another disk', (z) => set16(z.bytes, z.end + 4, 1), 'MIRL_IMPORT_CONTENT'],
    ['the directory on another disk', (z) => set16(z.bytes, z.end + 6, 1), 'MIRL_IMPORT_CONTENT'],
    ['entry counts that differ', (z) => set16(z.bytes, z.end + 8, 1), 'MIRL_IMPORT_CONTENT'],
    ['more entries declared than written', (z) => { set16(z.bytes, z.end + 8, 4); set16(z.bytes, z.end + 10, 4); }, 'MIRL_IMPORT_CONTENT'],
    ['a damaged directory signature', (z) => set32(z.bytes, z.central[1], 0x02014b51), 'MIRL_IMPORT_CONTENT'],
    ['an encrypted entry', (z) => { set16(z.bytes, z.central[0] + 8, 0x0801); set16(z.bytes, z.local[0] + 6, 0x0801); }, 'MIRL_IMPORT_CONTENT'],
    ['an unknown method', (z) => { set16(z.bytes, z.central[0] + 10, 12); set16(z.bytes, z.local[0] + 8, 12); }, 'MIRL_IMPORT_CONTENT'],
    ['a starting disk', (z) => set16(z.bytes, z.central[1] + 34, 1), 'MIRL_IMPORT_CONTENT'],
    ['a local header that is not one', (z) => set32(z.bytes, z.local[1], 0), 'MIRL_IMPORT_CONTENT'],
    ['local flags that differ', (z) => set16(z.bytes, z.local[0] + 6, 0), 'MIRL_IMPORT_CONTENT'],
    ['a local method that differs', (z) => set16(z.bytes, z.local[1] + 8, 8), 'MIRL_IMPORT_CONTENT'],
    ['a local checksum that differs', (z) => set32(z.bytes, z.local[0] + 14, 1), 'MIRL_IMPORT_CONTENT'],
    ['a local name that differs', (z) => { z.bytes[z.local[0] + 30] = 0x57; }, 'MIRL_IMPORT_CONTENT'],
    ['a local offset inside the directory', (z) => set32(z.bytes, z.central[1] + 42, z.directoryOffset), 'MIRL_IMPORT_CONTENT'],
    ['data that runs into the directory', (z) => {
      const size = z.directoryOffset - z.local[2] - 30 - 'zz.txt'.length + 1;
      set32(z.bytes, z.central[2] + 20, size);
      set32(z.bytes, z.local[2] + 18, size);
    }, 'MIRL_IMPORT_CONTENT'],
    ['a local offset past the end of the file', (z) => set32(z.bytes, z.central[2] + 42, z.bytes.length - 2), 'MIRL_IMPORT_CONTENT'],
    ['a directory size one byte off', (z) => set32(z.bytes, z.end + 12, get32(z.bytes, z.end + 12) - 1), 'MIRL_IMPORT_CONTENT'],
    ['an entry whose data holds the next one', (z) => {
      const size = z.directoryOffset - z.local[0] - 30 - 'word/document.xml'.length;
      set32(z.bytes, z.central[0] + 20, size);
      set32(z.bytes, z.local[0] + 18, size);
    }, 'MIRL_IMPORT_CONTENT'],
    ['two entries sharing one local header', (z) => {
      // Same name length, so that only the offset and the name are forged.
      z.bytes.set(new TextEncoder().encode('word/document.xml'), z.central[1] + 46);
      set32(z.bytes, z.central[1] + 42, z.local[0]);
    }, 'MIRL_IMPORT_CONTENT'],
    ['a declared document over 8 MiB', (z) => {
      set32(z.bytes, z.central[0] + 24, 8_388_609);
      set32(z.bytes, z.local[0] + 22, 8_388_609);
    }, 'MIRL_IMPORT_SIZE'],
    ['a declared total over 32 MiB', (z) => set32(z.bytes, z.central[1] + 24, 33_554_433), 'MIRL_IMPORT_SIZE'],
  ])('%s', async (_, forge, expected) => {
    expect(await forged(forge, entries([{ name: 'zz.txt', data: 'z', method: 0 }]))).toBe(expected);
  });

  test('over 8 MiB of file is refused before anything is read', async () => {
    expect(await code(readWordParts(new Uint8Array(8_388_609)))).toBe('MIRL_IMPORT_SIZE');
  });

  test('2048 entries are read, 2049 refused', async () => {
    const many = (n: number) => entries(Array.from({ length: n - 2 }, (_, i) => ({ name: `f/${i}`, data: '', method: 0 as const })));
    expect(await forged(() => {}, many(2048))).toBe('accepted');
    expect(await forged(() => {}, many(2049))).toBe('MIRL_IMPORT_CONTENT');
  });

  test('the sum of uncompressed sizes counts every entry', async () => {
    const big = Array.from({ length: 5 }, (_, i) => ({ name: `media/${i}`, data: new Uint8Array(0), method: 0 as const, declare: { uncompressedSize: 7_000_000 } }));
    // Each stays under 8 MiB, together they pass 32 MiB; their data never need reading.
    expect(await forged(() => {}, entries(big))).toBe('MIRL_IMPORT_SIZE');
  });

  test.each([
    ['empty', ''],
    ['absolute', '/etc/passwd'],
    ['climbing', 'word/../../x'],
    ['a dot component', './word/x'],
    ['an empty component', 'word//x'],
    ['a backslash', 'word\\x'],
    ['a NUL', 'word/x\0y'],
  ])('a name that is %s is refused', async (_, name) => {
    expect(await forged(() => {}, entries([{ name, data: 'x', method: 0 }]))).toBe('MIRL_IMPORT_CONTENT');
  });

  test('repeated names and names that are not UTF-8 are refused; one trailing "/" is a folder', async () => {
    expect(await forged(() => {}, entries([{ name: 'word/document.xml', data: 'autre' }]))).toBe('MIRL_IMPORT_CONTENT');
    expect(await forged(() => {}, entries([{ name: 'word/', data: '', method: 0 }]))).toBe('accepted');
    expect(await forged((z) => {
      z.bytes[z.central[2] + 46] = 0xff;
      z.bytes[z.local[2] + 30] = 0xff;
    }, entries([{ name: 'x', data: 'x', method: 0 }]))).toBe('MIRL_IMPORT_CONTENT');
  });

  test('an archive without the document part is refused', async () => {
    expect(await forged(() => {}, [{ name: 'word/styles.xml', data: '<s/>' }])).toBe('MIRL_IMPORT_CONTENT');
  });
});

describe('part data', () => {
  const zeros = deflateRawSync(Buffer.alloc(64 * 1024 * 1024));
  test.each<[string, FixtureEntry, string]>([
    ['a checksum that does not match', { name: 'word/document.xml', data: DOC, declare: { crc32: 1 } }, 'MIRL_IMPORT_CONTENT'],
    ['a stored checksum that does not match', { name: 'word/document.xml', data: DOC, method: 0, declare: { crc32: 1 } }, 'MIRL_IMPORT_CONTENT'],
    ['stored data shorter than declared', { name: 'word/document.xml', data: DOC, method: 0, declare: { uncompressedSize: DOC.length + 10 } }, 'MIRL_IMPORT_CONTENT'],
    ['deflated data longer than declared', { name: 'word/document.xml', data: DOC, declare: { uncompressedSize: 10 } }, 'MIRL_IMPORT_CONTENT'],
    ['deflated data shorter than declared', { name: 'word/document.xml', data: DOC, declare: { uncompressedSize: 100_000 } }, 'MIRL_IMPORT_CONTENT'],
    ['a damaged deflate stream', { name: 'word/document.xml', data: DOC, compressed: new Uint8Array([0xff, 0xff, 0xff, 0xff]) }, 'MIRL_IMPORT_CONTENT'],
    ['text that is not UTF-8', { name: 'word/document.xml', data: new Uint8Array([0x3c, 0xc3, 0x28, 0x3e]) }, 'MIRL_IMPORT_CONTENT'],
    ['a bomb of 64 MiB declared as 1 KiB', { name: 'word/document.xml', data: new Uint8Array(1024), compressed: zeros }, 'MIRL_IMPORT_CONTENT'],
    ['a bomb of 64 MiB declared as 8 MiB', { name: 'word/document.xml', data: new Uint8Array(8_388_608), compressed: zeros }, 'MIRL_IMPORT_CONTENT'],
  ])('%s', async (_, entry, expected) => {
    expect(await forged(() => {}, [entry])).toBe(expected);
  });

  test('inflation gives exactly the declared bytes', async () => {
    const data = new TextEncoder().encode('é'.repeat(300_000));
    const out = await inflateRaw(new Uint8Array(deflateRawSync(data)), data.length);
    expect(Buffer.from(out).equals(Buffer.from(data))).toBe(true);
  });

  test('without raw deflate in the platform the code says so', async () => {
    const original = globalThis.DecompressionStream;
    vi.stubGlobal('DecompressionStream', class { constructor() { throw new TypeError('Unsupported format'); } });
    try {
      expect(await code(readWordParts(await docx({ document: DOC })))).toBe('MIRL_IMPORT_BROWSER');
    } finally {
      vi.stubGlobal('DecompressionStream', original);
    }
  });
});
