import { Buffer } from 'node:buffer';
import { deferred } from '../testing';
import { nodeSha256Hex } from '../testing/node';
import { archiveBytes, GRANT_ID, TOKEN } from './fixtures';
import { isUuidV4 } from '../base';
import type { HostBridge } from '../host';
import { createNativeCopyFiles } from './native';
import { CopyCode } from './errors';
import { type CopyFolder } from './types';

type Answer = (args: Record<string, unknown>) => unknown;

// Answers each command with its handler; records every call.
function fakeBridge(answers: Record<string, Answer>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const bridge: HostBridge = {
    async invoke(command, args = {}) {
      calls.push({ command, args });
      const answer = answers[command];
      if (!answer) throw new Error(`unexpected ${command}`);
      return answer(args);
    },
  };
  return { bridge, calls };
}

const folder: CopyFolder = { kind: 'native-directory', id: GRANT_ID, name: 'Copies' };
const sha256 = nodeSha256Hex;
const live = () => new AbortController().signal;

describe('native choose', () => {
  it('answers the descriptor, keeping only its three fields', async () => {
    const { bridge, calls } = fakeBridge({ copy_choose: () => ({ ...folder, path: '/home/x' }) });
    await expect(createNativeCopyFiles(bridge).choose()).resolves.toEqual(folder);
    expect(calls).toEqual([{ command: 'copy_choose', args: {} }]);
  });

  it('reports a dismissed picker as an abort', async () => {
    const { bridge } = fakeBridge({ copy_choose: () => null });
    await expect(createNativeCopyFiles(bridge).choose()).rejects.toMatchObject({ name: 'AbortError' });
  });

  it.each([
    ['another kind', { ...folder, kind: 'directory' }],
    ['an upper-case id', { ...folder, id: GRANT_ID.toUpperCase() }],
    ['a short id', { ...folder, id: GRANT_ID.slice(1) }],
    ['an empty name', { ...folder, name: '' }],
    ['a name of 257 units', { ...folder, name: 'n'.repeat(257) }],
    // 200 astral characters survive the host's cut to 256 code points but are 400 units.
    ['200 astral characters', { ...folder, name: '😀'.repeat(200) }],
    ['a string', 'Copies'],
    ['true', true],
  ])('refuses %s', async (_, answer) => {
    const { bridge } = fakeBridge({ copy_choose: () => answer });
    await expect(createNativeCopyFiles(bridge).choose()).rejects.toThrow(CopyCode.permission);
  });

  it('accepts a name of exactly 256 units', async () => {
    const { bridge } = fakeBridge({ copy_choose: () => ({ ...folder, name: '😀'.repeat(128) }) });
    await expect(createNativeCopyFiles(bridge).choose()).resolves.toMatchObject({ name: '😀'.repeat(128) });
  });

  it.each([
    ['an Error', () => Promise.reject(new Error(CopyCode.permission))],
    ['a plain string', () => Promise.reject(CopyCode.permission)],
  ])('passes the host code on when the bridge rejects with %s', async (_, answer) => {
    const { bridge } = fakeBridge({ copy_choose: answer });
    const error = await createNativeCopyFiles(bridge).choose().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(CopyCode.permission);
  });
});

describe('native permission and release', () => {
  it.each([
    [true, 'granted'],
    [false, 'denied'],
    ['true', 'denied'],
    [null, 'denied'],
  ])('answer %j is %s', async (answer, expected) => {
    const { bridge, calls } = fakeBridge({ copy_permission: () => answer });
    await expect(createNativeCopyFiles(bridge).permission(folder, true)).resolves.toBe(expected);
    expect(calls).toEqual([{ command: 'copy_permission', args: { id: GRANT_ID } }]);
  });

  it('denies a folder of another kind without asking the host', async () => {
    const { bridge, calls } = fakeBridge({});
    const browser = { kind: 'directory', name: 'x' } as unknown as CopyFolder;
    await expect(createNativeCopyFiles(bridge).permission(browser)).resolves.toBe('denied');
    expect(calls).toEqual([]);
  });

  it('release forgets the grant and reports the host refusal', async () => {
    const { bridge, calls } = fakeBridge({ copy_forget: () => Promise.reject(new Error(CopyCode.busy)) });
    await expect(createNativeCopyFiles(bridge).release(folder)).rejects.toThrow(CopyCode.busy);
    expect(calls).toEqual([{ command: 'copy_forget', args: { id: GRANT_ID } }]);
  });
});

describe('native write', () => {
  const bytes = archiveBytes(1000);

  it('sends the copy as unpadded base64url with a fresh request id', async () => {
    const { bridge, calls } = fakeBridge({ copy_write: () => ({ sha256: sha256(bytes), bytes: bytes.length }) });
    const files = createNativeCopyFiles(bridge);
    await expect(files.write({ directory: folder, slot: 1, token: TOKEN }, bytes, live())).resolves.toEqual({
      sha256: sha256(bytes),
      bytes: 1000,
    });
    await files.write({ directory: folder, slot: 0, token: TOKEN }, bytes, live());
    const [first, second] = calls.map((c) => c.args);
    expect(first).toEqual({
      id: GRANT_ID,
      requestId: expect.toSatisfy(isUuidV4),
      slot: 1,
      ciphertext: Buffer.from(bytes).toString('base64url'),
    });
    expect(second.slot).toBe(0);
    expect(second.requestId).not.toBe(first.requestId);
  });

  it.each([
    ['a browser folder', { directory: { kind: 'directory' }, slot: 0 }, bytes, CopyCode.permission],
    ['a malformed grant', { directory: { ...folder, id: 'x' }, slot: 0 }, bytes, CopyCode.permission],
    ['39 bytes', { directory: folder, slot: 0 }, archiveBytes(39), CopyCode.fileInvalid],
    ['33554433 bytes', { directory: folder, slot: 0 }, new Uint8Array(33_554_433), CopyCode.fileInvalid],
    ['slot 2', { directory: folder, slot: 2 }, bytes, CopyCode.fileInvalid],
  ])('refuses %s before sending anything', async (_, target, data, code) => {
    const { bridge, calls } = fakeBridge({});
    const files = createNativeCopyFiles(bridge);
    await expect(files.write({ token: TOKEN, ...target } as never, data, live())).rejects.toThrow(code);
    expect(calls).toEqual([]);
  });

  it.each([
    ['another digest', () => ({ sha256: '0'.repeat(64), bytes: 1000 })],
    ['another size', () => ({ sha256: sha256(bytes), bytes: 999 })],
    ['the size as text', () => ({ sha256: sha256(bytes), bytes: '1000' })],
    ['null', () => null],
  ])('fails when the host answers %s', async (_, answer) => {
    const { bridge } = fakeBridge({ copy_write: answer });
    const files = createNativeCopyFiles(bridge);
    await expect(files.write({ directory: folder, slot: 0, token: TOKEN }, bytes, live())).rejects.toThrow(
      CopyCode.readbackFailed,
    );
  });

  it('an aborted signal fails with its reason and sends nothing', async () => {
    const { bridge, calls } = fakeBridge({});
    const controller = new AbortController();
    const reason = new Error('stop');
    controller.abort(reason);
    await expect(
      createNativeCopyFiles(bridge).write({ directory: folder, slot: 0, token: TOKEN }, bytes, controller.signal),
    ).rejects.toBe(reason);
    expect(calls).toEqual([]);
  });

  it('an abort while the host writes sends one cancel and fails with the reason', async () => {
    const held = deferred<unknown>();
    const { bridge, calls } = fakeBridge({
      copy_write: () => held.promise,
      copy_cancel: () => Promise.reject(new Error(CopyCode.readbackFailed)), // ignored
    });
    const controller = new AbortController();
    const writing = createNativeCopyFiles(bridge).write({ directory: folder, slot: 0, token: TOKEN }, bytes, controller.signal);
    await vi.waitFor(() => expect(calls.map((c) => c.command)).toEqual(['copy_write']));
    const reason = new Error('switched work');
    controller.abort(reason);
    controller.abort();
    held.reject(new Error(CopyCode.cancelled));
    await expect(writing).rejects.toBe(reason);
    expect(calls.map((c) => c.command)).toEqual(['copy_write', 'copy_cancel']);
    expect(calls[1].args).toEqual({ requestId: calls[0].args.requestId });
  });

  it('an answer that arrives after an abort is not taken', async () => {
    const held = deferred<unknown>();
    const { bridge, calls } = fakeBridge({ copy_write: () => held.promise, copy_cancel: () => null });
    const controller = new AbortController();
    const writing = createNativeCopyFiles(bridge).write({ directory: folder, slot: 0, token: TOKEN }, bytes, controller.signal);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    controller.abort(new Error('late'));
    held.resolve({ sha256: sha256(bytes), bytes: bytes.length });
    await expect(writing).rejects.toThrow('late');
  });

  it('sends no cancel for an abort after the write ended', async () => {
    const { bridge, calls } = fakeBridge({ copy_write: () => ({ sha256: sha256(bytes), bytes: bytes.length }) });
    const controller = new AbortController();
    await createNativeCopyFiles(bridge).write({ directory: folder, slot: 0, token: TOKEN }, bytes, controller.signal);
    controller.abort();
    expect(calls.map((c) => c.command)).toEqual(['copy_write']);
  });
});
