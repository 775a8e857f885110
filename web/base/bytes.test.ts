import { Buffer } from 'node:buffer';
import { nodeSha256Hex } from '../testing/node';
import { fromBase64Url, isBase64Url, toBase64, toBase64Url } from './bytes';
import { sha256Hex } from './digest';

function pattern(n: number): Uint8Array {
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) bytes[i] = (i * 131 + 7) & 0xff;
  return bytes;
}

describe('Base64 and base64url', () => {
  // Lengths around the chunk size (3 × 16384) and every padding remainder.
  it.each([0, 1, 2, 3, 40, 49_151, 49_152, 49_153, 2 * 49_152 + 2])('match the standard encodings for %i bytes and decode back', (n) => {
    const bytes = pattern(n);
    expect(toBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    const url = toBase64Url(bytes);
    expect(url).toBe(Buffer.from(bytes).toString('base64url'));
    expect(fromBase64Url(url)).toEqual(bytes);
  });

  it.each([
    ['padding', 'AA=='],
    ['the standard alphabet', 'a+b/'],
    ['an impossible length', 'AAAAA'],
    ['non-zero padding bits', 'AB'],
    ['white space', 'AA AA'],
  ])('refuse %s', (_name, text) => {
    expect(isBase64Url(text)).toBe(false);
    expect(() => fromBase64Url(text)).toThrow('Invalid base64url text.');
  });
});

describe('sha256Hex', () => {
  it('gives lower-case hexadecimal for views into larger buffers', async () => {
    const whole = pattern(100);
    const view = whole.subarray(10, 90);
    expect(await sha256Hex(view)).toBe(nodeSha256Hex(view));
  });
});
