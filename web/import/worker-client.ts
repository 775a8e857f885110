import { ImportLimit } from './limits';
import { ImportCode } from './errors';
import { checkWordReply } from './zip';
import type { WordParts } from './zip';

declare const __MIRL_IMPORT_WORKER__: string;

/** Starts one import worker; tests give their own. */
export type StartWorker = () => Worker;

/** The built import worker, whose file name the build defines into the page. */
export const startImportWorker: StartWorker = () => new Worker(__MIRL_IMPORT_WORKER__, { type: 'module' });

function cancellation(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The import was cancelled.', 'AbortError');
}

/**
 * Reads a Word file's parts in a worker of its own: the bytes are handed over
 * (the page keeps no copy) and the worker is ended after its one reply, 30
 * seconds or a cancellation. A time-out, a crash or an unreadable reply is
 * "MIRL_IMPORT_CONTENT"; a cancellation rejects with the signal's reason.
 */
export function readWordPartsInWorker(bytes: Uint8Array, signal?: AbortSignal, start: StartWorker = startImportWorker): Promise<WordParts> {
  if (signal?.aborted) return Promise.reject(cancellation(signal));
  return new Promise<WordParts>((resolve, reject) => {
    let worker: Worker;
    try {
      worker = start();
    } catch {
      reject(new Error(ImportCode.content));
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const finish = (settle: () => void) => {
      clearTimeout(timer);
      signal?.removeEventListener('abort', onAbort);
      worker.onmessage = worker.onerror = worker.onmessageerror = null;
      worker.terminate();
      settle();
    };
    const onAbort = () => finish(() => reject(cancellation(signal!)));
    signal?.addEventListener('abort', onAbort, { once: true });
    timer = setTimeout(() => finish(() => reject(new Error(ImportCode.content))), ImportLimit.workerMilliseconds);
    worker.onmessage = (event: MessageEvent) =>
      finish(() => {
        try {
          resolve(checkWordReply(event.data));
        } catch (e) {
          reject(e);
        }
      });
    worker.onerror = (event: ErrorEvent) => {
      event.preventDefault();
      finish(() => reject(new Error(ImportCode.content)));
    };
    worker.onmessageerror = () => finish(() => reject(new Error(ImportCode.content)));
    try {
      worker.postMessage({ bytes }, [bytes.buffer]);
    } catch {
      finish(() => reject(new Error(ImportCode.content)));
    }
  });
}
