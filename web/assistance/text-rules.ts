/** The text rules of the assistance contract. */
import { isUuidV4, isWellFormed } from '../base';

const CONTROL = /[\u0000-\u001f\u007f]/;
const SESSION_TOKEN = /^[A-Za-z0-9_-]{1,256}$/;
const PROFILE_ID = /^[A-Za-z0-9_-]{1,64}$/;

/** A string of at most `n` UTF-16 units with no unpaired surrogate half. */
export function isTextOf(value: unknown, n: number): value is string {
  return typeof value === 'string' && value.length <= n && isWellFormed(value);
}

/** Text of at most `n` (256) units, not blank after trimming, without control characters. */
export function isLabel(value: unknown, n = 256): value is string {
  return isTextOf(value, n) && value.trim() !== '' && !CONTROL.test(value);
}

/** A label of at most 160 units. */
export function isModelId(value: unknown): value is string {
  return isLabel(value, 160);
}

/** The token every POST of a connection carries. */
export function isSessionToken(value: unknown): value is string {
  return typeof value === 'string' && SESSION_TOKEN.test(value);
}

/** An account known to the assistance host. */
export function isProfileId(value: unknown): value is string {
  return typeof value === 'string' && PROFILE_ID.test(value);
}

/** A lower-case version-4 UUID. */
export function isRequestId(value: unknown): value is string {
  return isUuidV4(value);
}

/** Bytes of `text` in UTF-8 (well-formed text assumed; a lone half counts as the three bytes of U+FFFD). */
export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        bytes += 4;
        i++;
      } else bytes += 3;
    } else bytes += 3;
  }
  return bytes;
}
