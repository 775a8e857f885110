import { describe, expect, it } from 'vitest';
import { decodeBase64Url, encodeBase64Url } from './base64url';

const bytes = (...values: number[]) => new Uint8Array(values);

describe('base64url', () => {
  it('round-trips every length class, with the url alphabet and no padding', () => {
    for (const input of [bytes(), bytes(0xfb), bytes(0xfb, 0xff), bytes(0xfb, 0xff, 0xbf), bytes(0, 1, 2, 3, 4)]) {
      const text = encodeBase64Url(input);
      expect(text).not.toMatch(/[+/=]/);
      expect(decodeBase64Url(text)).toEqual(input);
    }
    expect(encodeBase64Url(bytes(0xfb, 0xff, 0xbf))).toBe('-_-_');
    for (let n = 0; n < 40; n++) {
      const input = new Uint8Array(n).map((_, i) => (i * 37 + n) & 255);
      expect(encodeBase64Url(input)).toBe(Buffer.from(input).toString('base64url'));
    }
  });

  it('decodes a 2 MiB value in one piece', () => {
    const big = new Uint8Array(2_097_152).map((_, i) => i * 7);
    const text = encodeBase64Url(big);
    expect(text).toBe(Buffer.from(big).toString('base64url'));
    expect(Buffer.from(decodeBase64Url(text)).equals(Buffer.from(big))).toBe(true);
  });

  it.each([
    ['padding', 'AA=='],
    ['inner padding', 'A=AA'],
    ['standard alphabet', 'ab+/'],
    ['white space', 'AAAA '],
    ['a length leaving 1 over 4', 'AAAAA'],
    ['spare bits set after one byte', 'AB'],
    ['spare bits set after two bytes', 'AAB'],
    ['longer than the encoding of the maximum', 'AAAAAAA'],
    ['not text', 42],
  ])('refuses %s as MIRL_INVALID_SYNC_ENCODING', (_name, text) => {
    expect(() => decodeBase64Url(text, 4)).toThrow('MIRL_INVALID_SYNC_ENCODING');
  });

  it('takes the empty text as zero bytes and respects the maximum exactly', () => {
    expect(decodeBase64Url('')).toEqual(bytes());
    const digest = encodeBase64Url(new Uint8Array(32).fill(9));
    expect(digest).toHaveLength(43);
    expect(decodeBase64Url(digest, 32)).toHaveLength(32);
    expect(() => decodeBase64Url(digest + 'A', 32)).toThrow('MIRL_INVALID_SYNC_ENCODING');
    expect(() => decodeBase64Url(digest, 31)).toThrow('MIRL_INVALID_SYNC_ENCODING');
  });
});
