/** Byte helpers shared by both copy implementations. */

// A multiple of 3, so no chunk but the last ever needs padding.
const BASE64_CHUNK = 3 * 16_384;

/** Unpadded base64url of `bytes`, built in chunks to stay fast on 32 MiB. */
export function toBase64Url(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK) {
    const chunk = bytes.subarray(i, i + BASE64_CHUNK);
    let binary = '';
    for (let j = 0; j < chunk.length; j += 8192) {
      binary += String.fromCharCode(...chunk.subarray(j, j + 8192));
    }
    parts.push(btoa(binary));
  }
  return parts.join('').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The bytes as a view Web Crypto and the file streams accept (copied only when shared). */
export function plainBytes(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : new Uint8Array(bytes);
}

/** SHA-256 as 64 lower-case hexadecimal digits. */
export async function sha256Hex(bytes: Uint8Array | ArrayBuffer): Promise<string> {
  const data = bytes instanceof ArrayBuffer ? bytes : plainBytes(bytes);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
  let hex = '';
  for (const b of digest) hex += b.toString(16).padStart(2, '0');
  return hex;
}

/** The error a copy operation fails with: its code as the message. */
export function copyError(code: string): Error {
  return new Error(code);
}

/** Fails with the signal's reason once it is aborted. */
export function throwIfAborted(signal: AbortSignal): void {
  if (signal.aborted) throw signal.reason;
}
