import { base64UrlLength, fromBase64Url, isBase64Url, toBase64Url } from '../base';
import { SyncLimit } from './limits';
import { syncFail, SyncError } from './errors';

/** Canonical unpadded base64url (RFC 4648 §5) of `bytes`. */
export function encodeBase64Url(bytes: Uint8Array): string {
  return toBase64Url(bytes);
}

/**
 * Decodes canonical unpadded base64url of at most `max` bytes. Anything but the one canonical
 * form (padding, stray characters, non-zero spare bits, an impossible length) is
 * `MIRL_INVALID_SYNC_ENCODING`; a longer result is `MIRL_SYNC_TOO_LARGE`.
 */
export function decodeBase64Url(text: unknown, max: number = SyncLimit.envelope): Uint8Array {
  if (typeof text !== 'string') syncFail(SyncError.invalidEncoding);
  // Length first, so that a huge text is refused before it is scanned.
  if (text.length > Math.ceil((4 * max) / 3) || !isBase64Url(text)) syncFail(SyncError.invalidEncoding);
  if (base64UrlLength(text) > max) syncFail(SyncError.tooLarge);
  return fromBase64Url(text);
}
