import { describe, expect, it } from 'vitest';
import { createChannel } from './channel';
import { formatInvitation, parseInvitation } from './invitation';

const room = 'A'.repeat(43);
const key = 'abcdefghijklmnopqrstuvwxyz0123456789-_ABCDE';
const text = `MIRL1.${room}.${key}`;

describe('invitations', () => {
  it('round-trips a channel through its 93-character text', () => {
    const channel = createChannel();
    const invitation = formatInvitation(channel);
    expect(invitation).toHaveLength(93);
    expect(invitation.startsWith('MIRL1.')).toBe(true);
    expect(parseInvitation(invitation)).toEqual(channel);
  });

  it.each([
    ['spaces around it', `  ${text}  `],
    ['a line break after it', `${text}\n`],
    ['a tab and a carriage return', `\t${text}\r\n`],
  ])('accepts %s', (_name, value) => {
    expect(parseInvitation(value)).toEqual({ version: 1, room, key });
  });

  it.each([
    ['92 characters', text.slice(0, 92)],
    ['94 characters', `${text}A`],
    ['the prefix in lower case', `mirl1.${room}.${key}`],
    ['another prefix', `MIRL2.${room}.${key}`],
    ['a fourth field (the dot inside the key)', `MIRL1.${room}.${key.slice(0, 20)}.${key.slice(21)}`],
    ['two fields', `MIRL1.${room}${key}A`],
    ['a space inside', `MIRL1.${room} ${key.slice(1)}`],
    ['not text', 93],
    ['nothing', undefined],
  ])('refuses %s with MIRL_INVALID_INVITATION', (_name, value) => {
    expect(() => parseInvitation(value)).toThrow('MIRL_INVALID_INVITATION');
  });

  it.each([
    ['spare bits in the room', `MIRL1.${'A'.repeat(42)}B.${key}`],
    ['a character outside base64url', `MIRL1.${room}.${key.slice(0, 42)}+`],
  ])('refuses fields that are no channel (%s) with MIRL_INVALID_CHANNEL', (_name, value) => {
    expect(() => parseInvitation(value)).toThrow('MIRL_INVALID_CHANNEL');
  });

  it('validates the channel before writing it', () => {
    expect(() => formatInvitation({ version: 1, room, key: key.slice(1) })).toThrow('MIRL_INVALID_CHANNEL');
  });
});
