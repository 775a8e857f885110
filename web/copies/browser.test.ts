import { browserCopyName, createBrowserCopyFiles } from './browser';
import { nodeSha256Hex } from '../testing/node';
import { archiveBytes, TOKEN } from './fixtures';
import { CopyCode } from './errors';
import { type BrowserFolder, type CopyPermissionState, type CopyWritable } from './types';

// An in-memory folder: a stream's bytes replace the file only when it closes.
class FakeFolder implements BrowserFolder {
  readonly kind = 'directory';
  readonly name = 'Copies';
  state: CopyPermissionState = 'granted';
  files = new Map<string, Uint8Array>();
  asked = 0;
  aborted = 0;
  /** Runs inside each stream write; may throw or abort. */
  onWrite: () => void = () => {};
  /** Changes what a closed stream stores. */
  corrupt: (bytes: Uint8Array) => Uint8Array = (b) => b;

  async queryPermission() {
    return this.state;
  }
  async requestPermission() {
    this.asked++;
    return this.state;
  }
  async getFileHandle(name: string, options: { create: boolean }) {
    if (!this.files.has(name)) {
      if (!options.create) throw new DOMException('missing', 'NotFoundError');
      this.files.set(name, new Uint8Array());
    }
    const folder = this;
    return {
      async createWritable(): Promise<CopyWritable> {
        let pending = new Uint8Array();
        return {
          async write(data: Uint8Array) {
            folder.onWrite();
            pending = new Uint8Array(data);
          },
          async close() {
            folder.files.set(name, folder.corrupt(pending));
          },
          async abort() {
            folder.aborted++;
          },
        };
      },
      async getFile() {
        const bytes = folder.files.get(name)!;
        return { size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
      },
    };
  }
}

const live = () => new AbortController().signal;
const files = createBrowserCopyFiles(async () => new FakeFolder());
const hex = nodeSha256Hex;

describe('browser copy files', () => {
  it('opens the picker in read-write mode under its own id', async () => {
    const picker = vi.fn(async () => new FakeFolder());
    await createBrowserCopyFiles(picker).choose();
    expect(picker).toHaveBeenCalledWith({ id: 'mirl-copies', mode: 'readwrite' });
  });

  it.each([
    ['granted', false, 'granted', 0],
    ['prompt', false, 'denied', 0],
    ['prompt', true, 'denied', 1],
    ['granted', true, 'granted', 1],
    ['denied', true, 'denied', 1],
  ] as const)('permission %s (ask %s) is %s', async (state, ask, expected, asked) => {
    const folder = new FakeFolder();
    folder.state = state;
    await expect(files.permission(folder, ask)).resolves.toBe(expected);
    expect(folder.asked).toBe(asked);
  });

  it('denies a native descriptor', async () => {
    await expect(files.permission({ kind: 'native-directory', id: 'a'.repeat(64), name: 'x' })).resolves.toBe('denied');
  });

  it('writes each slot to its own file and reads it back', async () => {
    const folder = new FakeFolder();
    const a = archiveBytes(64, 0x41);
    const b = archiveBytes(80, 0x42);
    await expect(files.write({ directory: folder, slot: 0, token: TOKEN }, a, live())).resolves.toEqual({
      sha256: hex(a),
      bytes: 64,
    });
    await files.write({ directory: folder, slot: 1, token: TOKEN }, b, live());
    expect(folder.files.get(`Mirl-${TOKEN}-A.mirl`)).toEqual(a);
    expect(folder.files.get(browserCopyName(TOKEN, 1))).toEqual(b);
  });

  it.each([
    ['an upper-case token', { slot: 0, token: TOKEN.toUpperCase() }, archiveBytes(64), CopyCode.fileInvalid],
    ['a short token', { slot: 0, token: TOKEN.slice(1) }, archiveBytes(64), CopyCode.fileInvalid],
    ['39 bytes', { slot: 0, token: TOKEN }, archiveBytes(39), CopyCode.fileInvalid],
    ['slot 3', { slot: 3, token: TOKEN }, archiveBytes(64), CopyCode.fileInvalid],
  ])('refuses %s', async (_, target, bytes, code) => {
    const folder = new FakeFolder();
    await expect(files.write({ directory: folder, ...target }, bytes, live())).rejects.toThrow(code);
    expect(folder.files.size).toBe(0);
  });

  it('writes only where permission is already granted, never asking', async () => {
    const folder = new FakeFolder();
    folder.state = 'prompt';
    await expect(files.write({ directory: folder, slot: 0, token: TOKEN }, archiveBytes(64), live())).rejects.toThrow(
      CopyCode.permission,
    );
    expect(folder.asked).toBe(0);
    expect(folder.files.size).toBe(0);
  });

  it.each([
    ['a failed write', () => { throw new TypeError('disk full'); }, CopyCode.readbackFailed],
    ['a revoked permission', () => { throw new DOMException('no', 'NotAllowedError'); }, CopyCode.permission],
  ])('%s aborts the stream and keeps the previous copy', async (_, onWrite, code) => {
    const folder = new FakeFolder();
    const before = archiveBytes(64, 0x50);
    await files.write({ directory: folder, slot: 0, token: TOKEN }, before, live());
    folder.onWrite = onWrite;
    await expect(files.write({ directory: folder, slot: 0, token: TOKEN }, archiveBytes(64), live())).rejects.toThrow(code);
    expect(folder.aborted).toBe(1);
    expect(folder.files.get(browserCopyName(TOKEN, 0))).toEqual(before);
  });

  it('an abort during the write stops it with the reason', async () => {
    const folder = new FakeFolder();
    const controller = new AbortController();
    const reason = new Error('switched work');
    folder.onWrite = () => controller.abort(reason);
    await expect(files.write({ directory: folder, slot: 0, token: TOKEN }, archiveBytes(64), controller.signal)).rejects.toBe(
      reason,
    );
    expect(folder.aborted).toBe(1);
    expect(folder.files.get(browserCopyName(TOKEN, 0))).toEqual(new Uint8Array());
  });

  it.each([
    ['shorter', (b: Uint8Array) => b.subarray(1)],
    ['changed', (b: Uint8Array) => b.map((x, i) => (i === 50 ? x ^ 1 : x))],
  ])('fails when the file reads back %s', async (_, corrupt) => {
    const folder = new FakeFolder();
    folder.corrupt = corrupt;
    await expect(files.write({ directory: folder, slot: 0, token: TOKEN }, archiveBytes(64), live())).rejects.toThrow(
      CopyCode.readbackFailed,
    );
  });
});
