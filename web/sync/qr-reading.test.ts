import { describe, expect, it } from 'vitest';
import { createChannel } from './channel';
import { formatInvitation } from './invitation';
import { readInvitationImage, type QrPlatform } from './qr-reading';

const one = formatInvitation(createChannel());
const two = formatInvitation(createChannel());

/** A platform whose detector finds `values` in an image of `width` × `height`; it counts releases. */
function platform(values: string[] | null, width = 400, height = 400) {
  const state = { released: 0, decoded: 0 };
  const fake: QrPlatform = {
    detector: async () => (values === null ? null : { detect: async () => values.map((rawValue) => ({ rawValue })) }),
    decode: async () => {
      state.decoded++;
      return { width, height, source: {}, close: () => void state.released++ };
    },
  };
  return { fake, state };
}

const png = (bytes = 100) => new Blob([new Uint8Array(bytes)], { type: 'image/png' });

describe('reading an invitation from a QR image', () => {
  it('finds the one invitation, counting the same one twice once, and releases the image', async () => {
    const { fake, state } = platform([` ${one}\n`, one, 'https://example.invalid/']);
    expect(await readInvitationImage(png(), fake)).toBe(one);
    expect(state).toEqual({ released: 1, decoded: 1 });
  });

  it.each([
    ['no detector', platform(null), png(), 'MIRL_QR_UNAVAILABLE'],
    ['an empty file', platform([one]), png(0), 'MIRL_QR_UNAVAILABLE'],
    ['a file above 5 MiB', platform([one]), png(5_242_881), 'MIRL_QR_UNAVAILABLE'],
    ['a GIF', platform([one]), new Blob([new Uint8Array(10)], { type: 'image/gif' }), 'MIRL_QR_UNAVAILABLE'],
    ['an image 9000 pixels wide', platform([one], 9000, 100), png(), 'MIRL_QR_IMAGE_TOO_LARGE'],
    ['an image of 4001 × 4000 pixels', platform([one], 4001, 4000), png(), 'MIRL_QR_IMAGE_TOO_LARGE'],
    ['two different invitations', platform([one, two]), png(), 'MIRL_INVALID_QR'],
    ['no invitation', platform(['MIRL1.nope']), png(), 'MIRL_INVALID_QR'],
    ['65 codes', platform(Array.from({ length: 65 }, () => one)), png(), 'MIRL_INVALID_QR'],
  ])('refuses %s', async (_name, { fake, state }, file, code) => {
    await expect(readInvitationImage(file, fake)).rejects.toThrow(code);
    expect(state.released).toBe(state.decoded);
  });

  it('takes an image of exactly 8192 × 1953 pixels and 64 codes', async () => {
    const { fake } = platform(Array.from({ length: 64 }, () => one), 8192, 1953);
    expect(await readInvitationImage(png(), fake)).toBe(one);
  });
});
