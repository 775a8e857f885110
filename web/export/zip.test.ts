import { crc32 } from './crc32';
import { storedZip } from './zip';

const bytes = (s: string) => new TextEncoder().encode(s);

test.each([
  ['', 0x00000000],
  ['a', 0xe8b7be43],
  ['123456789', 0xcbf43926],
  ['The quick brown fox jumps over the lazy dog', 0x414fa339],
])('CRC-32 of %j', (text, expected) => {
  expect(crc32(bytes(text))).toBe(expected);
});

test('the checksum does not depend on where the bytes start or how many there are', () => {
  const data = bytes('Il était une fois, dans une ville au bord de l’eau, une autrice. '.repeat(37));
  for (const [from, to] of [[0, data.length], [1, data.length], [3, data.length - 5], [7, 8]]) {
    const copy = data.slice(from, to);
    let c = 0xffffffff;
    for (const b of copy) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    expect(crc32(data.subarray(from, to))).toBe((c ^ 0xffffffff) >>> 0);
  }
});

test('entries are stored in order with matching local headers, directory and end record', () => {
  const parts = [
    { name: '[Content_Types].xml', text: '<Types/>' },
    { name: 'word/é.xml', text: 'données « ok »' },
  ];
  const zip = storedZip(parts);
  const view = new DataView(zip.buffer);
  const expectedSize = 22 + parts.reduce((n, p) => n + 76 + 2 * bytes(p.name).length + bytes(p.text).length, 0);
  expect(zip.length).toBe(expectedSize);

  const end = zip.length - 22;
  expect(view.getUint32(end, true)).toBe(0x06054b50);
  expect(view.getUint16(end + 8, true)).toBe(2);
  expect(view.getUint16(end + 10, true)).toBe(2);
  let at = view.getUint32(end + 16, true);
  expect(at + view.getUint32(end + 12, true)).toBe(end);
  const decoder = new TextDecoder('utf-8', { fatal: true });
  for (const part of parts) {
    expect(view.getUint32(at, true)).toBe(0x02014b50);
    expect([view.getUint16(at + 8, true), view.getUint16(at + 10, true), view.getUint16(at + 14, true)]).toEqual([0x0800, 0, 33]);
    const nameLength = view.getUint16(at + 28, true);
    expect(decoder.decode(zip.subarray(at + 46, at + 46 + nameLength))).toBe(part.name);
    const local = view.getUint32(at + 42, true);
    const size = view.getUint32(at + 24, true);
    expect(view.getUint32(local, true)).toBe(0x04034b50);
    expect(view.getUint32(local + 14, true)).toBe(view.getUint32(at + 16, true));
    expect(view.getUint32(local + 18, true)).toBe(size);
    const data = zip.subarray(local + 30 + nameLength, local + 30 + nameLength + size);
    expect(decoder.decode(data)).toBe(part.text);
    expect(crc32(data)).toBe(view.getUint32(at + 16, true));
    at += 46 + nameLength;
  }
});
