import * as Y from 'yjs';
import { encodeBase64Url } from './base64url';

/** The document as the session shares it at one revision. */
export interface SyncSnapshot {
  /** The Writer's `changeId` it was taken at. */
  readonly revision: number;
  /** The whole document as one update (version 1). */
  readonly update: Uint8Array;
  /** Base64url state vector. */
  readonly vector: string;
  /** Base64url SHA-256 of the snapshot encoding; shared by every answer of this revision. */
  readonly digest: Promise<string>;
}

/** Base64url SHA-256 of the Yjs snapshot encoding (delete set, then state vector) of `doc`. */
export async function documentDigest(doc: Y.Doc): Promise<string> {
  return digestOf(Y.encodeSnapshot(Y.snapshot(doc)));
}

async function digestOf(bytes: Uint8Array): Promise<string> {
  return encodeBase64Url(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>)));
}

/** Takes the snapshot of `doc` at `revision`; the digest is computed from this moment's state. */
export function takeSnapshot(doc: Y.Doc, revision: number): SyncSnapshot {
  const digest = digestOf(Y.encodeSnapshot(Y.snapshot(doc)));
  // Keep an unobserved failure from being reported as unhandled; callers await it.
  digest.catch(() => undefined);
  return { revision, update: Y.encodeStateAsUpdate(doc), vector: encodeBase64Url(Y.encodeStateVector(doc)), digest };
}
