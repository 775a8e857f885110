import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from './base64url';
import { validateSyncMessage } from './messages';

const sender = '0b7e1c9a-3f41-4d2e-9a6b-5c8d7e6f5a4b';
const target = '1c8f2dab-4052-4e3f-8b7c-6d9e8f706b5c';
const request = '2d903ebc-5163-4f40-9c8d-7eaf90817c6d';
const transfer = '3ea14fcd-6274-4051-8d9e-8fb0a1928d7e';
const digest = encodeBase64Url(new Uint8Array(32).fill(1));
const payload = (n: number) => encodeBase64Url(new Uint8Array(n).fill(5));

const hello = { type: 'hello', sender, request, vector: payload(3), digest };
const ack = { type: 'ack', sender, target, request, digest };
const pairingAck = { ...ack, pairing: 'accept', transfer, size: 131_073, credit: 2 };
const update = { type: 'update', sender, target, request, update: payload(10) };
const part = { type: 'update-part', sender, target, request, transfer, index: 1, size: 131_073, update: payload(1) };
const presence = { type: 'presence', sender, update: payload(1024), sentAt: 0 };

describe('validateSyncMessage', () => {
  it.each([
    ['hello', hello],
    ['a pairing hello', { ...hello, purpose: 'pairing' }],
    ['an ack', ack],
    ['a pairing offer', { ...pairingAck, pairing: 'offer', credit: 0 }],
    ['an accept of every part', pairingAck],
    ['an update with target and request', update],
    ['an update with neither', { type: 'update', sender, update: payload(0) }],
    ['an update with a target only', { type: 'update', sender, target, update: payload(1) }],
    ['the first of two parts', { ...part, index: 0, update: payload(131_072) }],
    ['the last of two parts', part],
    ['presence', presence],
    ['a message with a member the catalogue does not name', { ...ack, note: 'kept' }],
  ])('accepts %s unchanged', (_name, message) => {
    expect(validateSyncMessage(message)).toBe(message);
  });

  it.each([
    ['an unknown type', { ...hello, type: 'bye' }],
    ['an upper-case sender', { ...hello, sender: sender.toUpperCase() }],
    ['a missing sender', { type: 'hello', request, vector: payload(3), digest }],
    ['a sender from the prototype', Object.assign(Object.create({ sender }), { type: 'ack', target, request, digest })],
    ['a digest of 31 bytes', { ...hello, digest: payload(31) }],
    ['another purpose', { ...hello, purpose: 'join' }],
    ['an ack without pairing that carries size', { ...ack, size: 1 }],
    ['an offer with credit 1', { ...pairingAck, pairing: 'offer', credit: 1 }],
    ['a credit of 0', { ...pairingAck, pairing: 'credit', credit: 0 }],
    ['a credit above the parts', { ...pairingAck, credit: 3 }],
    ['a size above 32 MiB', { ...pairingAck, size: 33_554_433, credit: 1 }],
    ['a fractional size', { ...pairingAck, size: 1.5, credit: 1 }],
    ['an unknown pairing step', { ...pairingAck, pairing: 'reject' }],
    ['an update with a request but no target', { type: 'update', sender, request, update: payload(1) }],
    ['a part index past the end', { ...part, index: 2 }],
    ['a part of the wrong length', { ...part, update: payload(2) }],
    ['a negative sentAt', { ...presence, sentAt: -1 }],
    ['an unsafe sentAt', { ...presence, sentAt: 2 ** 53 }],
    ['an array', [hello]],
    ['null', null],
  ])('refuses %s as MIRL_INVALID_SYNC_MESSAGE', (_name, message) => {
    expect(() => validateSyncMessage(message)).toThrow('MIRL_INVALID_SYNC_MESSAGE');
  });

  it.each([
    ['a digest of 42 characters', { ...hello, digest: digest.slice(0, 42) }, 'MIRL_INVALID_SYNC_MESSAGE'],
    ['a digest of 44 characters', { ...hello, digest: digest + 'A' }, 'MIRL_INVALID_SYNC_ENCODING'],
    ['a digest with spare bits set', { ...hello, digest: digest.slice(0, 42) + 'B' }, 'MIRL_INVALID_SYNC_ENCODING'],
    ['a padded digest', { ...hello, digest: digest + '=' }, 'MIRL_INVALID_SYNC_ENCODING'],
    ['a vector above 64 KiB', { ...hello, vector: payload(65_537) }, 'MIRL_INVALID_SYNC_ENCODING'],
    ['presence above 1024 bytes', { ...presence, update: payload(1025) }, 'MIRL_INVALID_SYNC_ENCODING'],
    ['a part above 128 KiB', { ...part, index: 0, update: payload(131_073) }, 'MIRL_INVALID_SYNC_ENCODING'],
    ['an update that is not text', { ...update, update: 7 }, 'MIRL_INVALID_SYNC_ENCODING'],
  ])('reports %s by the decoding rule', (_name, message, code) => {
    expect(() => validateSyncMessage(message)).toThrow(code);
  });
});
