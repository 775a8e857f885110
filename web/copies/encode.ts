import { yieldToEventLoop } from '../writer';

const ALPHABET = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_');
// A multiple of 3, so that only the last slice has a short tail.
const SLICE = 3 * 65_536;
/** Work allowed between two yields to the event loop. */
const SLICE_MS = 8;
const ascii = new TextDecoder('latin1');

function encodeSlice(bytes: Uint8Array): string {
  const whole = bytes.length - (bytes.length % 3);
  const tail = bytes.length % 3;
  const out = new Uint8Array((whole / 3) * 4 + (tail === 0 ? 0 : tail + 1));
  let o = 0;
  for (let i = 0; i < whole; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[o++] = ALPHABET[n >>> 18];
    out[o++] = ALPHABET[(n >>> 12) & 63];
    out[o++] = ALPHABET[(n >>> 6) & 63];
    out[o++] = ALPHABET[n & 63];
  }
  if (tail === 1) {
    const n = bytes[whole] << 16;
    out[o++] = ALPHABET[n >>> 18];
    out[o++] = ALPHABET[(n >>> 12) & 63];
  } else if (tail === 2) {
    const n = (bytes[whole] << 16) | (bytes[whole + 1] << 8);
    out[o++] = ALPHABET[n >>> 18];
    out[o++] = ALPHABET[(n >>> 12) & 63];
    out[o++] = ALPHABET[(n >>> 6) & 63];
  }
  return ascii.decode(out);
}

/**
 * Canonical unpadded base64url of a copy, encoded slice by slice with turns of the event loop in
 * between: a copy of tens of megabytes must not hold the author's keystrokes back.
 */
export async function base64UrlPaced(bytes: Uint8Array, signal?: AbortSignal): Promise<string> {
  signal?.throwIfAborted();
  const parts: string[] = [];
  let since = performance.now();
  for (let at = 0; at < bytes.length; at += SLICE) {
    parts.push(encodeSlice(bytes.subarray(at, at + SLICE)));
    if (performance.now() - since >= SLICE_MS) {
      await yieldToEventLoop();
      signal?.throwIfAborted();
      since = performance.now();
    }
  }
  return parts.join('');
}
