import { SyncLimit } from './limits';
import { syncFail, SyncError } from './errors';

const ALPHABET = /^[A-Za-z0-9_-]*$/;
const VALUES = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const CODES = Uint16Array.from(VALUES, (c) => c.charCodeAt(0));
// Characters are produced in slices so that String.fromCharCode stays within argument limits.
const SLICE = 0x6000;

/** Canonical unpadded base64url (RFC 4648 §5) of `bytes`. */
export function encodeBase64Url(bytes: Uint8Array): string {
  // A table loop, not btoa: some engines' btoa is slow on the megabytes a transfer carries.
  const out = new Uint16Array(Math.ceil((bytes.length * 4) / 3));
  let o = 0;
  let i = 0;
  for (const end = bytes.length - 2; i < end; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[o++] = CODES[n >> 18];
    out[o++] = CODES[(n >> 12) & 63];
    out[o++] = CODES[(n >> 6) & 63];
    out[o++] = CODES[n & 63];
  }
  const rest = bytes.length - i;
  if (rest > 0) {
    const n = (bytes[i] << 16) | (rest === 2 ? bytes[i + 1] << 8 : 0);
    out[o++] = CODES[n >> 18];
    out[o++] = CODES[(n >> 12) & 63];
    if (rest === 2) out[o++] = CODES[(n >> 6) & 63];
  }
  let text = '';
  for (let at = 0; at < o; at += SLICE) text += String.fromCharCode(...out.subarray(at, Math.min(o, at + SLICE)));
  return text;
}

/**
 * Decodes canonical unpadded base64url of at most `max` bytes. Anything but the one canonical
 * form (padding, stray characters, non-zero spare bits, an impossible length) is
 * `MIRL_INVALID_SYNC_ENCODING`; a longer result is `MIRL_SYNC_TOO_LARGE`.
 */
export function decodeBase64Url(text: unknown, max: number = SyncLimit.envelope): Uint8Array {
  if (typeof text !== 'string') syncFail(SyncError.invalidEncoding);
  // Length first, so that a huge text is refused before it is scanned.
  if (text.length > Math.ceil((4 * max) / 3) || !ALPHABET.test(text)) syncFail(SyncError.invalidEncoding);
  const rest = text.length % 4;
  if (rest === 1) syncFail(SyncError.invalidEncoding);
  if (Math.floor((text.length * 3) / 4) > max) syncFail(SyncError.tooLarge);
  // The last character of a short group carries spare bits; the canonical form leaves them zero.
  if (rest !== 0) {
    const last = VALUES.indexOf(text[text.length - 1]);
    if ((last & (rest === 2 ? 0x0f : 0x03)) !== 0) syncFail(SyncError.invalidEncoding);
  }
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
