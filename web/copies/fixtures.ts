/** Shared fixtures of the copy files' tests. */

/** An archive-looking copy: the work archive signature, then `fill`. */
export function archiveBytes(size: number, fill = 0x61): Uint8Array {
  const bytes = new Uint8Array(size).fill(fill);
  bytes.set(new TextEncoder().encode('MIRLPK2\n'));
  return bytes;
}

/** A grant id of the right form. */
export const GRANT_ID = 'ab'.repeat(32);
/** A copy token of the right form. */
export const TOKEN = '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d';
