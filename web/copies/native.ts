import { isHex64, sha256Hex } from '../base';
import { invokeWith, type HostBridge } from '../host';
import { base64UrlPaced } from './encode';
import { CopyCode, copyError, throwIfAborted } from './errors';
import {
  MAX_COPY_BYTES,
  MIN_COPY_BYTES,
  type CopyFiles,
  type CopyFolder,
  type CopyTarget,
  type CopyWritten,
  type NativeFolder,
} from './types';

/** True for a native folder descriptor whose `id` has the grant form. */
export function isNativeFolder(folder: unknown): folder is NativeFolder {
  if (typeof folder !== 'object' || folder === null) return false;
  const f = folder as Record<string, unknown>;
  return f.kind === 'native-directory' && typeof f.id === 'string' && isHex64(f.id) && typeof f.name === 'string';
}

function readChosen(answer: unknown): NativeFolder {
  if (answer === null) throw new DOMException('The folder choice was dismissed.', 'AbortError');
  if (!isNativeFolder(answer) || answer.name.length < 1 || answer.name.length > 256) {
    throw copyError(CopyCode.permission);
  }
  return { kind: 'native-directory', id: answer.id, name: answer.name };
}

function readWritten(answer: unknown, sha256: string, bytes: number): CopyWritten {
  const a = answer as Record<string, unknown> | null;
  if (typeof a !== 'object' || a === null || a.sha256 !== sha256 || a.bytes !== bytes) {
    throw copyError(CopyCode.readbackFailed);
  }
  return { sha256, bytes };
}

/** Copy files written by the desktop host into folders it granted. */
export function createNativeCopyFiles(bridge: HostBridge): CopyFiles {
  return {
    kind: 'native',

    async choose(): Promise<CopyFolder> {
      return readChosen(await invokeWith(bridge, 'copy_choose', {}));
    },

    async permission(folder: CopyFolder): Promise<'granted' | 'denied'> {
      if (!isNativeFolder(folder)) return 'denied';
      return (await invokeWith(bridge, 'copy_permission', { id: folder.id })) === true ? 'granted' : 'denied';
    },

    async release(folder: CopyFolder): Promise<void> {
      if (folder.kind !== 'native-directory') return;
      await invokeWith(bridge, 'copy_forget', { id: folder.id });
    },

    async write(target: CopyTarget, bytes: Uint8Array, signal: AbortSignal): Promise<CopyWritten> {
      throwIfAborted(signal);
      const folder = target.directory;
      if (!isNativeFolder(folder)) throw copyError(CopyCode.permission);
      if (bytes.length < MIN_COPY_BYTES || bytes.length > MAX_COPY_BYTES || (target.slot !== 0 && target.slot !== 1)) {
        throw copyError(CopyCode.fileInvalid);
      }

      const requestId = crypto.randomUUID();
      // The host may already be writing: tell it once, and let its answer say how far it got.
      const onAbort = () => {
        invokeWith(bridge, 'copy_cancel', { requestId }).catch(() => undefined);
      };
      signal.addEventListener('abort', onAbort, { once: true });
      try {
        const sha256 = await sha256Hex(bytes);
        throwIfAborted(signal);
        const ciphertext = await base64UrlPaced(bytes, signal);
        let answer: unknown;
        const sent = performance.now();
        try {
          answer = await invokeWith(bridge, 'copy_write', { id: folder.id, requestId, slot: target.slot, ciphertext });
          // The round trip through the bridge and the host, for the copy benchmark.
          performance.measure?.('mirl:copy-bridge', { start: sent, end: performance.now() });
        } catch (error) {
          throwIfAborted(signal);
          throw error;
        }
        throwIfAborted(signal);
        return readWritten(answer, sha256, bytes.length);
      } finally {
        signal.removeEventListener('abort', onAbort);
      }
    },
  };
}
