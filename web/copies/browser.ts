import { isRecordId, plainBytes, sha256Hex } from '../base';
import { CopyCode, copyError, throwIfAborted } from './errors';
import {
  MAX_COPY_BYTES,
  MIN_COPY_BYTES,
  type BrowserFolder,
  type CopyFiles,
  type CopyFolder,
  type CopyTarget,
  type CopyWritable,
  type CopyWritten,
} from './types';

/** The browser's folder picker, as `showDirectoryPicker` offers it. */
export type DirectoryPicker = (options: { id: string; mode: 'readwrite' }) => Promise<BrowserFolder>;

const READ_WRITE = { mode: 'readwrite' } as const;

/** True for a folder handle of the browser's file system access. */
export function isBrowserFolder(folder: unknown): folder is BrowserFolder {
  if (typeof folder !== 'object' || folder === null) return false;
  const f = folder as Record<string, unknown>;
  return (
    f.kind === 'directory' &&
    typeof f.queryPermission === 'function' &&
    typeof f.requestPermission === 'function' &&
    typeof f.getFileHandle === 'function'
  );
}

/** "Mirl-<token>-A.mirl" or "...-B.mirl". */
export function browserCopyName(token: string, slot: 0 | 1): string {
  return `Mirl-${token}-${slot === 0 ? 'A' : 'B'}.mirl`;
}

// A revoked permission shows as a folder that is not accessible; anything
// else that breaks the write is a failed copy.
function writeFailure(error: unknown): Error {
  const name = error instanceof DOMException ? error.name : '';
  return copyError(name === 'NotAllowedError' || name === 'SecurityError' ? CopyCode.permission : CopyCode.readbackFailed);
}

/** Copy files written straight into a folder the browser let the author pick. */
export function createBrowserCopyFiles(showDirectoryPicker: DirectoryPicker): CopyFiles {
  return {
    kind: 'browser',

    async choose(): Promise<CopyFolder> {
      return showDirectoryPicker({ id: 'mirl-copies', mode: 'readwrite' });
    },

    async permission(folder: CopyFolder, ask = false): Promise<'granted' | 'denied'> {
      if (!isBrowserFolder(folder)) return 'denied';
      const state = ask ? await folder.requestPermission(READ_WRITE) : await folder.queryPermission(READ_WRITE);
      return state === 'granted' ? 'granted' : 'denied';
    },

    async release(): Promise<void> {
      // The browser keeps no grant of ours to give up.
    },

    async write(target: CopyTarget, bytes: Uint8Array, signal: AbortSignal): Promise<CopyWritten> {
      throwIfAborted(signal);
      const slot = target.slot;
      if (
        bytes.length < MIN_COPY_BYTES ||
        bytes.length > MAX_COPY_BYTES ||
        typeof target.token !== 'string' ||
        !isRecordId(target.token) ||
        (slot !== 0 && slot !== 1)
      ) {
        throw copyError(CopyCode.fileInvalid);
      }
      const folder = target.directory;
      if (!isBrowserFolder(folder) || (await folder.queryPermission(READ_WRITE)) !== 'granted') {
        throw copyError(CopyCode.permission);
      }
      throwIfAborted(signal);

      const data = plainBytes(bytes);
      const sha256 = await sha256Hex(data);
      let file;
      try {
        file = await folder.getFileHandle(browserCopyName(target.token, slot), { create: true });
      } catch (error) {
        throw writeFailure(error);
      }
      throwIfAborted(signal);

      let stream: CopyWritable;
      try {
        stream = await file.createWritable();
      } catch (error) {
        throw writeFailure(error);
      }
      try {
        throwIfAborted(signal);
        await stream.write(data);
        throwIfAborted(signal);
        await stream.close();
      } catch (error) {
        // An aborted stream leaves the previous file as it was.
        await stream.abort(error).catch(() => undefined);
        if (signal.aborted) throw signal.reason;
        throw writeFailure(error);
      }
      throwIfAborted(signal);

      const matches = await file
        .getFile()
        .then(async (written) => written.size === bytes.length && (await sha256Hex(await written.arrayBuffer())) === sha256)
        .catch(() => false);
      if (!matches) throw copyError(CopyCode.readbackFailed);
      return { sha256, bytes: bytes.length };
    },
  };
}
