import * as Y from 'yjs';
import { checkCapacity, readWorkView, workCounts, type WorkView } from '../model';
import { syncFail, SyncError } from './errors';

/**
 * Tries a received update on a scratch copy of the document: the merge must still read as a work,
 * hold a scene and keep within the capacity rule against `current`. Nothing touches the open work;
 * the scratch document is discarded whatever happens.
 */
export function trialMerge(whole: Uint8Array, update: Uint8Array, current: WorkView): void {
  const scratch = new Y.Doc();
  try {
    Y.applyUpdate(scratch, whole);
    Y.applyUpdate(scratch, update);
    const merged = readWorkView(scratch);
    if (merged.scenes.length === 0) syncFail(SyncError.invalidRemoteWork);
    checkCapacity(current, workCounts(merged));
  } finally {
    scratch.destroy();
  }
}

/** What of a document an update can change: its snapshot and what waits for missing items. */
export interface DocumentMark {
  readonly snapshot: Uint8Array;
  readonly structs: Uint8Array | null;
  readonly deletions: Uint8Array | null;
}

/** The mark of `doc` now. */
export function documentMark(doc: Y.Doc): DocumentMark {
  const store = doc.store;
  return { snapshot: Y.encodeSnapshot(Y.snapshot(doc)), structs: store.pendingStructs?.update ?? null, deletions: store.pendingDs };
}

/** Whether two marks describe the same document state. */
export function sameMark(a: DocumentMark, b: DocumentMark): boolean {
  return sameBytes(a.snapshot, b.snapshot) && sameBytes(a.structs, b.structs) && sameBytes(a.deletions, b.deletions);
}

/** Whether two byte arrays (or both none) are equal. */
export function sameBytes(a: Uint8Array | null, b: Uint8Array | null): boolean {
  if (a === b) return true;
  if (a === null || b === null || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
