import { plainBytes, toHex } from './bytes';

/** SHA-256 of some bytes as 64 lower-case hexadecimal digits. */
export async function sha256Hex(data: Uint8Array | ArrayBuffer): Promise<string> {
  const input = data instanceof ArrayBuffer ? data : plainBytes(data);
  return toHex(new Uint8Array(await crypto.subtle.digest('SHA-256', input)));
}
