import { isPlainObject } from '../base';
import type { Manuscript } from '../model';
import { DocumentExportCode } from './errors';
import { ExportLimit } from './limits';
import type { ExportLanguage, ExportRequest, WordLayout, WorkerFormat } from './types';

declare const __MIRL_EXPORT_WORKER__: string | undefined;

/** Where the worker comes from and how long it may take; tests replace them. */
export interface RunExportOptions {
  createWorker?: () => Worker;
  timeoutMs?: number;
}

const PASSED_ON: ReadonlySet<string> = new Set([DocumentExportCode.characters, DocumentExportCode.limit, DocumentExportCode.syntax]);

function defaultWorker(): Worker {
  if (typeof __MIRL_EXPORT_WORKER__ !== 'string') throw new Error(DocumentExportCode.failed);
  return new Worker(__MIRL_EXPORT_WORKER__, { type: 'module' });
}

/** The error a cancelled export rejects with. */
export function exportCancelled(): DOMException {
  return new DOMException('The export was cancelled.', 'AbortError');
}

/**
 * Checks a worker's reply strictly: the file's bytes within the size bounds,
 * or one of the codes the page shows; anything else is `MIRL_EXPORT_FAILED`.
 */
export function readExportReply(data: unknown, format: WorkerFormat): Uint8Array {
  if (!isPlainObject(data)) throw new Error(DocumentExportCode.failed);
  const keys = Object.keys(data);
  if (keys.length !== 1) throw new Error(DocumentExportCode.failed);
  const record = data;
  if (keys[0] === 'bytes') {
    const bytes = record.bytes;
    const least = format === 'docx' ? 22 : 1;
    if (bytes instanceof Uint8Array && bytes.length >= least && bytes.length <= ExportLimit.outputBytes) return bytes;
  } else if (keys[0] === 'error' && typeof record.error === 'string' && PASSED_ON.has(record.error)) {
    throw new Error(record.error);
  }
  throw new Error(DocumentExportCode.failed);
}

/**
 * Builds one export in a worker of its own and answers the file's bytes. The
 * worker is ended when the reply arrives, on `signal` (rejecting with an
 * AbortError), and after 30 seconds (`MIRL_EXPORT_FAILED`).
 */
export function runExport(
  manuscript: Manuscript,
  language: ExportLanguage,
  signal: AbortSignal | undefined,
  format: WorkerFormat,
  layout?: WordLayout,
  options: RunExportOptions = {},
): Promise<Uint8Array> {
  return new Promise<Uint8Array>((resolve, reject) => {
    if (signal?.aborted) {
      reject(exportCancelled());
      return;
    }
    let worker: Worker;
    try {
      worker = (options.createWorker ?? defaultWorker)();
    } catch {
      reject(new Error(DocumentExportCode.failed));
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    let settled = false;
    const finish = (outcome: () => Uint8Array) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      clearTimeout(timer);
      signal?.removeEventListener('abort', onAbort);
      try {
        resolve(outcome());
      } catch (e) {
        reject(e);
      }
    };
    const failed = () => finish(() => {
      throw new Error(DocumentExportCode.failed);
    });
    const onAbort = () => finish(() => {
      throw exportCancelled();
    });
    signal?.addEventListener('abort', onAbort, { once: true });
    timer = setTimeout(failed, options.timeoutMs ?? ExportLimit.timeoutMs);
    worker.addEventListener('message', (event: MessageEvent) => finish(() => readExportReply(event.data, format)));
    worker.addEventListener('error', (event) => {
      event.preventDefault();
      failed();
    });
    worker.addEventListener('messageerror', failed);
    const request: ExportRequest = { manuscript, language, format };
    if (layout !== undefined) request.layout = layout;
    try {
      worker.postMessage(request);
    } catch {
      failed();
    }
  });
}
