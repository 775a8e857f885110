import { describe, expect, it } from 'vitest';
import { createChannel, validateChannel } from './channel';

const room = 'A'.repeat(42) + 'A';
const key = 'abcdefghijklmnopqrstuvwxyz0123456789-_ABCDE';

describe('validateChannel', () => {
  it('answers a fresh record of exactly version, room and key', () => {
    const given = { version: 1, room, key, extra: true };
    const channel = validateChannel(given);
    expect(channel).toEqual({ version: 1, room, key });
    expect(channel).not.toBe(given);
  });

  it.each([
    ['version 2', { version: 2, room, key }],
    ['version as text', { version: '1', room, key }],
    ['a short room', { version: 1, room: room.slice(1), key }],
    ['a long key', { version: 1, room, key: key + 'A' }],
    ['spare bits in the last character', { version: 1, room: 'A'.repeat(42) + 'B', key }],
    ['padding', { version: 1, room: 'A'.repeat(42) + '=', key }],
    ['a missing key', { version: 1, room }],
    ['an inherited version', Object.assign(Object.create({ version: 1 }), { room, key })],
    ['an array', [1, room, key]],
    ['null', null],
  ])('refuses %s', (_name, record) => {
    expect(() => validateChannel(record)).toThrow('MIRL_INVALID_CHANNEL');
  });

  it('creates distinct valid channels', () => {
    const a = createChannel();
    const b = createChannel();
    expect(validateChannel(a)).toEqual(a);
    expect(a.room).not.toBe(b.room);
    expect(a.key).not.toBe(a.room);
  });
});
