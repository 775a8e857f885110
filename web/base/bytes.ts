/** Text forms of bytes: Base64, canonical unpadded base64url, hexadecimal. */

// btoa and String.fromCharCode take binary strings: bounded spreads keep the
// argument list within engine limits, and chunks that are a multiple of 3
// bytes never need padding but at the very end, so they join cleanly.
const SPREAD = 8192;
const CHUNK = 3 * 16_384;

function binaryOf(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += SPREAD) binary += String.fromCharCode(...bytes.subarray(i, i + SPREAD));
  return binary;
}

/** Standard padded Base64 (RFC 4648 alphabet). */
export function toBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let i = 0; i < bytes.length; i += CHUNK) parts.push(btoa(binaryOf(bytes.subarray(i, i + CHUNK))));
  return parts.join('');
}

/** Canonical unpadded base64url of some bytes. */
export function toBase64Url(bytes: Uint8Array): string {
  return toBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

/** Canonical unpadded base64url: only the alphabet, no impossible length, zero padding bits. */
export function isBase64Url(value: string): boolean {
  if (!/^[A-Za-z0-9_-]*$/.test(value) || value.length % 4 === 1) return false;
  const tail = value.length % 4;
  if (tail === 0) return true;
  const last = ALPHABET.indexOf(value[value.length - 1]);
  return (last & (tail === 2 ? 0x0f : 0x03)) === 0;
}

/** The number of bytes a canonical base64url text decodes to. */
export function base64UrlLength(value: string): number {
  return Math.floor((value.length * 3) / 4);
}

/** Decodes canonical unpadded base64url; anything else fails with "Invalid base64url text.". */
export function fromBase64Url(text: string): Uint8Array {
  if (typeof text !== 'string' || !isBase64Url(text)) throw new Error('Invalid base64url text.');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Lower-case hexadecimal of some bytes. */
export function toHex(bytes: Uint8Array): string {
  let hex = '';
  for (const b of bytes) hex += b.toString(16).padStart(2, '0');
  return hex;
}

/** The bytes as a view Web Crypto, blobs and file streams accept (copied only when shared). */
export function plainBytes(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : new Uint8Array(bytes);
}
