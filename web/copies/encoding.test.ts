import { Buffer } from 'node:buffer';
import { createHash } from 'node:crypto';
import { sha256Hex, toBase64Url } from './encoding';

function pattern(n: number): Uint8Array {
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) bytes[i] = (i * 131 + 7) & 0xff;
  return bytes;
}

describe('toBase64Url', () => {
  // Lengths around the chunk size (3 × 16384) and every padding remainder.
  it.each([0, 1, 2, 3, 40, 49_151, 49_152, 49_153, 2 * 49_152 + 2])('matches the standard encoding for %i bytes', (n) => {
    const bytes = pattern(n);
    expect(toBase64Url(bytes)).toBe(Buffer.from(bytes).toString('base64url'));
  });
});

describe('sha256Hex', () => {
  it('gives lower-case hexadecimal for views into larger buffers', async () => {
    const whole = pattern(100);
    const view = whole.subarray(10, 90);
    expect(await sha256Hex(view)).toBe(createHash('sha256').update(view).digest('hex'));
  });
});
