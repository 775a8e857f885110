/**
 * The sealed merged state of a journal: the document state covering exactly the updates up to one
 * head, kept so that opening a long journal costs one decryption and one apply instead of a
 * replay of every record. It is derived and disposable: anything wrong with it sets it aside and
 * the journal's updates are read as they are.
 */
import { ARCHIVE_MAX_BYTES } from './archive-data';
import { storedBytes, unseal } from './envelope';

/** The `metadata` key it is kept under (outside the receipts' range, so nothing lists it). */
export const MERGED_STATE_KEY = 'merged-state';
/** The largest state kept: a journal an archive can carry never merges into more. */
export const MERGED_STATE_MAX_BYTES = ARCHIVE_MAX_BYTES;

const IV_BYTES = 12;
const TAG_BYTES = 16;

/**
 * The stored record: a sealed envelope plus the head it covers and the IV of the update at that
 * head. The ciphertext is kept as a Blob, which the database reads back far faster than the same
 * bytes inline; bytes are read too.
 */
export interface MergedStateRecord {
  readonly version: 1;
  readonly head: number;
  /** The IV of the sealed update at `head`: names that very record, not one sealed again or restored later. */
  readonly anchor: Uint8Array;
  readonly iv: Uint8Array;
  /** The AES-GCM output: ciphertext followed by the 16-byte tag. */
  readonly ciphertext: Uint8Array | Blob;
}

function hex(bytes: Uint8Array): string {
  let out = '';
  for (const b of bytes) out += b.toString(16).padStart(2, '0');
  return out;
}

/** Associated data of a merged state: it opens only for the head and update record it was made for. */
export function mergedStateAad(head: number, anchor: Uint8Array): string {
  return `MIRL/local-merged-state/v1/${head}/${hex(anchor)}`;
}

/** The record's fields when `value` has the stored shape, else null. Reads nothing it does not check. */
export function checkMergedRecord(value: unknown): MergedStateRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  if (record.version !== 1) return null;
  const head = record.head;
  if (typeof head !== 'number' || !Number.isSafeInteger(head) || head < 1) return null;
  const anchor = storedBytes(record.anchor);
  const iv = storedBytes(record.iv);
  const ciphertext = typeof Blob !== 'undefined' && record.ciphertext instanceof Blob ? record.ciphertext : storedBytes(record.ciphertext);
  if (!anchor || anchor.length !== IV_BYTES || !iv || iv.length !== IV_BYTES || !ciphertext) return null;
  const size = ciphertext instanceof Uint8Array ? ciphertext.length : ciphertext.size;
  if (size < TAG_BYTES || size > MERGED_STATE_MAX_BYTES + TAG_BYTES) return null;
  return { version: 1, head, anchor, iv, ciphertext };
}

/** True when the stored update `update` is the record `anchor` names. */
export function anchorMatches(update: unknown, anchor: Uint8Array): boolean {
  const iv = storedBytes(typeof update === 'object' && update !== null ? (update as { iv?: unknown }).iv : undefined);
  if (!iv || iv.length !== anchor.length) return false;
  for (let i = 0; i < iv.length; i++) if (iv[i] !== anchor[i]) return false;
  return true;
}

/** The merged state a checked record holds, or null when it does not open under `key`. */
export async function openMergedRecord(key: CryptoKey, record: MergedStateRecord): Promise<Uint8Array | null> {
  try {
    const stored = record.ciphertext;
    const ciphertext = stored instanceof Uint8Array ? stored : new Uint8Array(await stored.arrayBuffer());
    const state = await unseal(key, mergedStateAad(record.head, record.anchor), { version: 1, iv: record.iv, ciphertext });
    return state.length > 0 && state.length <= MERGED_STATE_MAX_BYTES ? state : null;
  } catch {
    return null;
  }
}
