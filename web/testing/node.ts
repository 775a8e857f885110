/** Independent answers computed by Node, for tests of the page's own byte code. Node only. */
import { createHash } from 'node:crypto';

/** SHA-256 of `bytes` as lower-case hexadecimal, by Node's crypto. */
export function nodeSha256Hex(bytes: Uint8Array): string {
  return createHash('sha256').update(bytes).digest('hex');
}
