import { expect, test } from 'vitest';
import { checkDestination, checkDestinationSecret, DESTINATION_INVALID } from './destination';
import { CODE_1, TOKEN_1, folder } from './testing';

const valid = { code: CODE_1, token: TOKEN_1, slot: 1, savedAt: 1_700_000_000_000 };

test.each([
  ['a first destination', { ...valid, slot: 0, savedAt: null }],
  ['one written at time 0', { ...valid, savedAt: 0 }],
  ['any 36-character token of hexadecimal digits and "-"', { ...valid, token: '-'.repeat(36) }],
])('reads %s', (_, secret) => {
  expect(checkDestinationSecret(secret)).toEqual(secret);
});

test.each([
  ['a negative savedAt', { ...valid, savedAt: -1 }],
  ['a fractional savedAt', { ...valid, savedAt: 1.5 }],
  ['an unsafe savedAt', { ...valid, savedAt: 2 ** 53 }],
  ['a savedAt text', { ...valid, savedAt: '1700000000000' }],
  ['slot 2', { ...valid, slot: 2 }],
  ['slot "1"', { ...valid, slot: '1' }],
  ['an upper-case token', { ...valid, token: TOKEN_1.toUpperCase() }],
  ['a short token', { ...valid, token: TOKEN_1.slice(1) }],
  ['a workshop code', { ...valid, code: 'MIRLW1.' + 'A'.repeat(43) }],
  ['a code with padding', { ...valid, code: CODE_1 + '=' }],
  ['a code with a space', { ...valid, code: ' ' + CODE_1 }],
  ['a member more', { ...valid, extra: true }],
  ['a member less', { code: CODE_1, token: TOKEN_1, slot: 0 }],
  ['an inherited member', Object.assign(Object.create({ savedAt: null }), { code: CODE_1, token: TOKEN_1, slot: 0 })],
  ['an array', [CODE_1, TOKEN_1, 0, null]],
  ['null', null],
])('refuses %s', (_, secret) => {
  expect(() => checkDestinationSecret(secret)).toThrow(DESTINATION_INVALID);
});

test('the folder is a native grant descriptor, kept without foreign members, or a browser folder', () => {
  expect(checkDestination({ ...folder(1), path: '/home' }, valid).directory).toEqual(folder(1));
  const handle = { kind: 'directory', name: 'Copies', queryPermission() {}, requestPermission() {}, getFileHandle() {} };
  expect(checkDestination(handle, valid).directory).toBe(handle);
  for (const directory of [{ ...folder(1), id: 'AB'.repeat(32) }, { ...folder(1), name: 7 }, { kind: 'directory', name: 'x' }, '/home', null]) {
    expect(() => checkDestination(directory, valid)).toThrow(DESTINATION_INVALID);
  }
});
