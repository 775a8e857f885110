import * as Y from 'yjs';
import { LibraryCode } from './errors';

/** Largest encoded new work the catalog accepts as a bootstrap. */
export const NEW_WORK_MAX_BYTES = 33_554_432;

/** The full state of a scratch document as one update; `MIRL_IMPORT_SIZE` when too large to store. */
export function encodeNewWork(doc: Y.Doc): Uint8Array {
  const update = Y.encodeStateAsUpdate(doc);
  if (update.length > NEW_WORK_MAX_BYTES) throw new Error(LibraryCode.importSize);
  return update;
}
