/** The one way a file leaves the page for the user. */
import { hostBridge, isPackaged, nativeExportOffered } from '../host';
import { downloadBlob } from './download';
import { ExportCode } from './errors';
import { transferFile } from './transfer';

/** What `saveFile` accepts: text is written as UTF-8. */
export type SaveData = string | Uint8Array | Blob;

/** The route a save takes now; the host's flag is read afresh at every save. */
export function exportRoute(): 'download' | 'native' {
  if (!nativeExportOffered()) return 'download';
  if (!isPackaged() || !hostBridge()) throw new Error(ExportCode.host);
  return 'native';
}

function toBlob(data: SaveData, mediaType: string): Blob {
  // Shared memory cannot back a blob: copy such bytes first.
  const part = data instanceof Uint8Array && !(data.buffer instanceof ArrayBuffer) ? new Uint8Array(data) : data;
  return new Blob([part as BlobPart], { type: mediaType });
}

/**
 * Saves `data` as `fileName`: a browser download, or a native transfer when the host offers one.
 * Answers true when the file was saved or handed to the download, false when `signal` aborted it.
 */
export async function saveFile(data: SaveData, mediaType: string, fileName: string, signal?: AbortSignal): Promise<boolean> {
  const route = exportRoute();
  if (signal?.aborted) return false;
  const blob = toBlob(data, mediaType);
  if (route === 'download') {
    downloadBlob(blob, fileName);
    return true;
  }
  return transferFile(blob, mediaType, fileName, signal);
}
