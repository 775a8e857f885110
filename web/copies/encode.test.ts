import { expect, test } from 'vitest';
import { toBase64Url } from '../base';
import { prng } from '../testing';
import { base64UrlPaced } from './encode';

test('the paced encoding is the canonical base64url of every length, across slice ends', async () => {
  const random = prng(7);
  const slice = 3 * 65_536;
  for (const length of [0, 1, 2, 3, 4, 5, 40, slice - 1, slice, slice + 1, slice + 2, 2 * slice + 1]) {
    const bytes = new Uint8Array(length);
    for (let i = 0; i < length; i++) bytes[i] = Math.floor(random() * 256);
    expect(await base64UrlPaced(bytes)).toBe(toBase64Url(bytes));
  }
});

test('a cancelled copy is not encoded', async () => {
  const controller = new AbortController();
  controller.abort(new Error('MIRL_COPY_CANCELLED'));
  await expect(base64UrlPaced(new Uint8Array(64), controller.signal)).rejects.toThrow('MIRL_COPY_CANCELLED');
});
