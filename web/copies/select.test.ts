import { selectCopyFiles, type CopyScope } from './select';

const bridge = { invoke: async () => null };
const picker = async () => ({}) as never;

describe('selectCopyFiles', () => {
  it.each<[string, CopyScope, 'native' | 'browser' | null]>([
    ['the host with its bridge', { __MIRL_NATIVE_COPIES__: true, __MIRL_HOST__: bridge }, 'native'],
    ['the host preferred over the browser', { __MIRL_NATIVE_COPIES__: true, __MIRL_HOST__: bridge, isSecureContext: true, showDirectoryPicker: picker }, 'native'],
    ['a host without copies', { __MIRL_NATIVE_COPIES__: false, __MIRL_HOST__: bridge }, null],
    ['a truthy flag that is not true', { __MIRL_NATIVE_COPIES__: 'true', __MIRL_HOST__: bridge }, null],
    ['the flag without a bridge', { __MIRL_NATIVE_COPIES__: true }, null],
    ['a bridge without invoke', { __MIRL_NATIVE_COPIES__: true, __MIRL_HOST__: { invoke: 'x' } }, null],
    ['a secure browser with the picker', { isSecureContext: true, showDirectoryPicker: picker }, 'browser'],
    ['an insecure page with the picker', { isSecureContext: false, showDirectoryPicker: picker }, null],
    ['a secure browser without the picker', { isSecureContext: true }, null],
    ['no flags at all', {}, null],
  ])('%s', (_, scope, kind) => {
    expect(selectCopyFiles(scope)?.kind ?? null).toBe(kind);
  });

  it('calls the picker on its own global', async () => {
    const scope = {
      isSecureContext: true,
      showDirectoryPicker(this: unknown) {
        expect(this).toBe(scope);
        return Promise.resolve({ kind: 'directory' });
      },
    };
    await expect(selectCopyFiles(scope)!.choose()).resolves.toEqual({ kind: 'directory' });
  });
});
