/** The native route of file saving: the file streamed to the host in chunks it can check. */
import { sha256Hex, toBase64 } from '../base';
import { invokeHost } from '../host';
import { ExportCode } from './errors';
import { EXPORT_CHUNK_BYTES, isExportFileName, isExportMediaType, isExportSize } from './rules';

type Action = 'begin' | 'append' | 'finish' | 'cancel';

// One transfer per page: the host is asked to keep at most one file open for us.
let busy = false;

/** True for a receipt of exactly `{ saved: boolean }`. */
function readReceipt(answer: unknown): boolean {
  if (typeof answer !== 'object' || answer === null || Array.isArray(answer)) throw new Error(ExportCode.receipt);
  const keys = Reflect.ownKeys(answer);
  const saved = (answer as { saved?: unknown }).saved;
  if (keys.length !== 1 || keys[0] !== 'saved' || typeof saved !== 'boolean') throw new Error(ExportCode.receipt);
  return saved;
}

async function request(action: Action, record: Record<string, unknown>): Promise<boolean> {
  return readReceipt(await invokeHost('file_export_request', { action, body: JSON.stringify(record) }));
}

// Only "finish" may report a stored file; an earlier `saved: true` means the host is not following the protocol.
function expectUnsaved(saved: boolean): void {
  if (saved) throw new Error(ExportCode.receipt);
}

/**
 * Streams `blob` to the host under `fileName`; answers the host's verdict on "finish",
 * or false once `signal` aborts. The caller has already chosen the native route.
 */
export async function transferFile(blob: Blob, mediaType: string, fileName: string, signal?: AbortSignal): Promise<boolean> {
  if (!isExportFileName(fileName) || !isExportMediaType(mediaType) || !isExportSize(blob.size)) {
    throw new Error(ExportCode.limit);
  }
  if (busy) throw new Error(ExportCode.busy);
  if (signal?.aborted) return false;
  const requestId = crypto.randomUUID();
  busy = true;

  let begun = false;
  let answered = false;
  let cancelling: Promise<void> | null = null;
  let cancelFault: Error | null = null;
  // Sent at most once, and only while the host may hold a file for this request.
  const cancel = () => {
    if (cancelling || !begun || answered) return;
    cancelling = request('cancel', { requestId }).then(
      (saved) => {
        if (saved) cancelFault = new Error(ExportCode.receipt);
      },
      (error: unknown) => {
        // A refused cancel changes nothing for us; a malformed receipt is a broken host.
        if (error instanceof Error && error.message === ExportCode.receipt) cancelFault = error;
      },
    );
  };
  const aborted = () => signal?.aborted === true;
  signal?.addEventListener('abort', cancel);

  let failed = false;
  try {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const sha256 = await sha256Hex(bytes);
    if (aborted()) return false;

    begun = true;
    expectUnsaved(await request('begin', { requestId, filename: fileName, mimeType: mediaType, bytes: bytes.length, sha256 }));
    for (let offset = 0; offset < bytes.length; offset += EXPORT_CHUNK_BYTES) {
      if (aborted()) return false;
      const data = toBase64(bytes.subarray(offset, offset + EXPORT_CHUNK_BYTES));
      expectUnsaved(await request('append', { requestId, offset, data }));
    }
    if (aborted()) return false;

    let saved: boolean;
    try {
      saved = await request('finish', { requestId });
    } finally {
      answered = true;
    }
    return saved && !aborted();
  } catch (error) {
    failed = true;
    throw error;
  } finally {
    signal?.removeEventListener('abort', cancel);
    cancel();
    if (cancelling) await cancelling;
    busy = false;
    // The first failure is the one the caller needs; a bad cancel receipt only speaks when nothing else did.
    if (cancelFault && !failed) throw cancelFault;
  }
}
