/** The journal commitment: one hash over every journal record and the version list, in a fixed byte layout. */
import { plainBytes, toHex } from '../base';
import type { ArchiveData, VersionRecord } from '../storage';
import { fail, RecordsCode } from './errors';
import { compactJsonBytes, compareUnits } from './json';

/** Domain of the commitment: "MIRL/journal-commitment/v1" and one zero byte. */
const DOMAIN = new Uint8Array([...new TextEncoder().encode('MIRL/journal-commitment/v1'), 0]);
/** Largest committed byte string, and largest manuscript a record may hash. */
export const GENESIS_MAX_BYTES = 33_554_432;

/** The version list as the commitment writes it: by head, then id, each [id, head, createdAt, kind, label]. */
export function commitmentMetadata(versions: readonly VersionRecord[]): Uint8Array {
  const sorted = [...versions].sort((a, b) => a.head - b.head || compareUnits(a.id, b.id));
  return compactJsonBytes(sorted.map((v) => [v.id, v.head, v.createdAt, v.kind, v.label]));
}

/**
 * The committed byte string of `data`, built in one buffer of its exact size;
 * `MIRL_GENESIS_TOO_LARGE` above 33,554,432 bytes, before anything is copied.
 */
export function commitmentBytes(data: ArchiveData): Uint8Array {
  const metadata = commitmentMetadata(data.versions);
  let total = DOMAIN.length + 4 + 4 + metadata.length;
  for (const u of data.updates) {
    total += 12 + u.bytes.length;
    if (total > GENESIS_MAX_BYTES) fail(RecordsCode.genesisTooLarge);
  }
  if (total > GENESIS_MAX_BYTES) fail(RecordsCode.genesisTooLarge);
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  out.set(DOMAIN, 0);
  let at = DOMAIN.length;
  view.setUint32(at, data.updates.length);
  at += 4;
  // Heads are safe integers: the high word is below 2^21.
  for (const u of data.updates) {
    view.setUint32(at, Math.floor(u.head / 0x1_0000_0000));
    view.setUint32(at + 4, u.head >>> 0);
    view.setUint32(at + 8, u.bytes.length);
    out.set(u.bytes, at + 12);
    at += 12 + u.bytes.length;
  }
  view.setUint32(at, metadata.length);
  out.set(metadata, at + 4);
  return out;
}

/** The journal commitment of `data`: SHA-256 of its committed byte string, in hexadecimal. */
export async function journalCommitment(data: ArchiveData): Promise<string> {
  return toHex(new Uint8Array(await crypto.subtle.digest('SHA-256', plainBytes(commitmentBytes(data)))));
}
