import { invokeHost, invokeWith } from './bridge';
import { isPackaged } from './globals';
import { openWebsite } from './website';

const g = globalThis as Record<string, unknown>;
afterEach(() => {
  delete g.__MIRL_HOST__;
});

describe('the bridge', () => {
  test.each([
    ['a plain string', 'MIRL_COPY_BUSY'],
    ['an Error carrying the code', new Error('MIRL_COPY_BUSY')],
  ])('a rejection as %s reaches the caller as an Error whose message is the code', async (_name, thrown) => {
    const bridge = { invoke: () => Promise.reject(thrown) };
    await expect(invokeWith(bridge, 'copy_write')).rejects.toThrow(new Error('MIRL_COPY_BUSY'));
  });

  test('without a bridge a command fails with MIRL_HOST_UNAVAILABLE', async () => {
    g.__MIRL_HOST__ = { invoke: 'not a function' };
    await expect(invokeHost('finish_close')).rejects.toThrow('MIRL_HOST_UNAVAILABLE');
  });

  test.each([
    ['a 64-digit release', 'ab'.repeat(32), true],
    ['upper-case digits', 'AB'.repeat(32), false],
    ['63 digits', 'a'.repeat(63), false],
    ['a number', 42, false],
  ])('packaged mode with %s: %s', (_name, release, packaged) => {
    expect(isPackaged({ __MIRL_PACKAGED_RELEASE__: release })).toBe(packaged);
  });
});

describe('opening the website', () => {
  test.each([
    ['confirms with null', () => Promise.resolve(null), null],
    ['answers anything else', () => Promise.resolve(true), 'MIRL_WEBSITE_UNCONFIRMED'],
    ['refuses', () => Promise.reject('MIRL_WEBSITE_DISABLED'), 'MIRL_WEBSITE_UNCONFIRMED'],
  ])('a host that %s', async (_name, answer, code) => {
    g.__MIRL_HOST__ = { invoke: (command: string) => (command === 'open_mirl_website' ? answer() : Promise.reject('unknown')) };
    expect(await openWebsite()).toBe(code);
  });

  test('no bridge', async () => {
    expect(await openWebsite()).toBe('MIRL_WEBSITE_UNAVAILABLE');
  });
});
