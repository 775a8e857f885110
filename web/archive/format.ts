/** Byte layout and limits of work archives (".mirl") and workshop archives (".mirlworkshop"). */

const ascii = (text: string) => new TextEncoder().encode(text);

/** Magic of the current work archive format. */
export const WORK_MAGIC = ascii('MIRLPK2\n');
/** Magic of the first work archive format, still read. */
export const WORK_MAGIC_V1 = ascii('MIRLPK1\n');
/** Magic of a workshop archive. */
export const WORKSHOP_MAGIC = ascii('MIRLWS1\n');

export const MAGIC_BYTES = 8;
export const IV_BYTES = 12;
export const TAG_BYTES = 16;
/** Magic and IV before the ciphertext. */
export const HEADER_BYTES = MAGIC_BYTES + IV_BYTES;
/** What sealing adds to a plaintext: header and tag. */
export const SEAL_OVERHEAD = HEADER_BYTES + TAG_BYTES;

/** Smallest sealed file: header, tag and a 4-byte length. */
export const MIN_FILE_BYTES = SEAL_OVERHEAD + 4;
/** Largest work archive file. */
export const WORK_FILE_MAX_BYTES = 33_554_432;
/** Largest workshop archive file. */
export const WORKSHOP_FILE_MAX_BYTES = 134_217_728;
/** Work archives a workshop may hold in total: its file bound less its own overhead and M. */
export const WORKSHOP_CONTENT_MAX_BYTES = WORKSHOP_FILE_MAX_BYTES - SEAL_OVERHEAD - 4;

/** Index entry of format 2: head (8 bytes) and length (4 bytes). */
export const INDEX_ENTRY_BYTES = 12;
/** Most updates a work archive may hold: every update needs its index entry and one byte. */
export const MAX_UPDATES = Math.floor(WORK_FILE_MAX_BYTES / 13);
export const MAX_VERSIONS = 10_000;
/** Format 1 bounds. */
export const V1_METADATA_MAX_BYTES = 1_048_576;
export const V1_MAX_UPDATES = 100_000;

/** Workshop manifest bounds. */
export const MANIFEST_MAX_BYTES = 4_194_304;
export const WORKSHOP_MAX_BOOKS = 10_000;
/** A book's archive is at least a sealed empty plaintext. */
export const BOOK_MIN_BYTES = SEAL_OVERHEAD;

/** Names offered when saving. */
export const WORK_ARCHIVE_FILE_NAME = 'manuscrit.mirl';
export const WORKSHOP_ARCHIVE_FILE_NAME = 'atelier.mirlworkshop';
/** Media type of both archive files. */
export const ARCHIVE_MEDIA_TYPE = 'application/octet-stream';

/** True when `bytes` starts with `magic`. */
export function startsWith(bytes: Uint8Array, magic: Uint8Array): boolean {
  if (bytes.length < magic.length) return false;
  for (let i = 0; i < magic.length; i++) if (bytes[i] !== magic[i]) return false;
  return true;
}
