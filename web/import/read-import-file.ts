import type { ImportDraft } from '../model';
import { importKind } from './file-name';
import { ImportLimit } from './limits';
import { ImportCode, refuse } from './errors';
import { decodeUtf8, textDraft } from './text';
import { readWordPartsInWorker, type StartWorker } from './worker-client';
import { wordDraft } from './word-document';

/** What `readImportFile` needs of a chosen file. */
export interface ImportFile {
  readonly name: string;
  readonly size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** Options of `readImportFile`; tests start their own worker. */
export interface ReadImportOptions {
  startWorker?: StartWorker;
}

/**
 * Reads a ".txt", ".md", ".fountain" or ".docx" file into an import draft.
 * Fails with a `MIRL_IMPORT_*` code, with the platform's decoding error for
 * text that is not UTF-8, or with the signal's reason once it is cancelled.
 */
export async function readImportFile(file: ImportFile, signal?: AbortSignal, options: ReadImportOptions = {}): Promise<ImportDraft> {
  signal?.throwIfAborted();
  if (file.size > ImportLimit.fileBytes) refuse(ImportCode.size);
  // The name decides how the bytes are read; refusing it first spares reading a file we cannot use.
  const kind = importKind(file.name);
  if (kind === null) refuse(ImportCode.format);
  const buffer = await file.arrayBuffer();
  signal?.throwIfAborted();
  if (buffer.byteLength > ImportLimit.fileBytes) refuse(ImportCode.size);
  const bytes = new Uint8Array(buffer);
  if (kind === 'docx') {
    const parts = await readWordPartsInWorker(bytes, signal, options.startWorker);
    signal?.throwIfAborted();
    return wordDraft(parts, file.name);
  }
  return textDraft(file.name, decodeUtf8(bytes));
}
