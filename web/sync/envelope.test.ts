import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from './base64url';
import { createChannel } from './channel';
import { openChannelCipher } from './envelope';
import type { SyncMessage } from './messages';

const sender = '0b7e1c9a-3f41-4d2e-9a6b-5c8d7e6f5a4b';
const message: SyncMessage = { type: 'update', sender, update: encodeBase64Url(new Uint8Array([1, 2, 3])) };

// A frame around any plaintext, sealed as the cipher would, to reach the reader's later steps.
async function frameOf(channel: { room: string; key: string }, plaintext: Uint8Array): Promise<Uint8Array> {
  const raw = Uint8Array.from(atob(channel.key.replace(/-/g, '+').replace(/_/g, '/') + '='), (c) => c.charCodeAt(0));
  const key = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['encrypt']);
  const iv = new Uint8Array(12);
  const additionalData = new TextEncoder().encode('MIRL/sync/v2/' + channel.room);
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData }, key, plaintext as Uint8Array<ArrayBuffer>));
  return new Uint8Array([2, ...iv, ...sealed]);
}

describe('channel cipher', () => {
  it('round-trips a message with a fresh nonce every time', async () => {
    const cipher = await openChannelCipher(createChannel());
    const a = await cipher.seal(message);
    const b = await cipher.seal(message);
    expect(a[0]).toBe(2);
    expect(a.length).toBe(29 + new TextEncoder().encode(JSON.stringify(message)).length);
    expect(a).not.toEqual(b);
    expect(await cipher.open(a)).toEqual(message);
  });

  it('does not open a frame of another room under the same key, nor an altered frame', async () => {
    const channel = createChannel();
    const other = { ...channel, room: createChannel().room };
    const frame = await (await openChannelCipher(channel)).seal(message);
    await expect((await openChannelCipher(other)).open(frame)).rejects.toThrow();
    const altered = frame.slice();
    altered[20] ^= 1;
    await expect((await openChannelCipher(channel)).open(altered)).rejects.toThrow();
  });

  it.each([
    ['28 bytes', new Uint8Array(28).fill(2)],
    ['a wrong format byte', new Uint8Array(40).fill(1)],
    ['more than 2 MiB', new Uint8Array(2_097_153).fill(2)],
  ])('refuses %s before decrypting', async (_name, frame) => {
    const cipher = await openChannelCipher(createChannel());
    await expect(cipher.open(frame)).rejects.toThrow('MIRL_INVALID_SYNC_ENVELOPE');
  });

  it.each([
    ['an empty plaintext (29 bytes)', new Uint8Array()],
    ['malformed UTF-8', new Uint8Array([0x7b, 0xff, 0x7d])],
    ['a byte-order mark before the JSON', new TextEncoder().encode('\uFEFF' + JSON.stringify(message))],
  ])('fails to read %s', async (_name, plaintext) => {
    const channel = createChannel();
    const frame = await frameOf(channel, plaintext);
    await expect((await openChannelCipher(channel)).open(frame)).rejects.toThrow();
  });

  it('validates what it opens and what it seals', async () => {
    const channel = createChannel();
    const cipher = await openChannelCipher(channel);
    const bad = new TextEncoder().encode(JSON.stringify({ ...message, sender: 'nobody' }));
    await expect(cipher.open(await frameOf(channel, bad))).rejects.toThrow('MIRL_INVALID_SYNC_MESSAGE');
    await expect(cipher.seal({ ...message, sender: 'nobody' })).rejects.toThrow('MIRL_INVALID_SYNC_MESSAGE');
    // The largest update whose frame still fits, and one byte more.
    const fits = (n: number) => ({ ...message, update: encodeBase64Url(new Uint8Array(n)) });
    const room = 2_097_152 - 29 - JSON.stringify(fits(0)).length;
    const n = Math.floor((room * 3) / 4);
    expect((await cipher.seal(fits(n))).length).toBeLessThanOrEqual(2_097_152);
    await expect(cipher.seal(fits(n + 3))).rejects.toThrow('MIRL_SYNC_TOO_LARGE');
    await expect(openChannelCipher({ ...channel, version: 2 })).rejects.toThrow('MIRL_INVALID_CHANNEL');
  });
});
