import { HEADER_BYTES, IV_BYTES, MAGIC_BYTES } from './format';

type Bytes = Uint8Array<ArrayBuffer>;

/** Imports the raw bytes of a code as a non-extractable AES-GCM key. */
export function importCodeKey(raw: Uint8Array): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', raw as Bytes, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

/** Size of the sealed file of a plaintext of `plaintextBytes`. */
export function sealedSize(plaintextBytes: number): number {
  return HEADER_BYTES + plaintextBytes + 16;
}

/**
 * Seals `plaintext` as magic, random IV and AES-GCM ciphertext with its 128-bit tag, the magic being
 * the associated data. Writes into `target` at `offset` when given (a workshop lays its archives out
 * in place), else into a new array of the exact size.
 */
export async function sealFile(key: CryptoKey, magic: Uint8Array, plaintext: Uint8Array, target?: Uint8Array, offset = 0): Promise<Uint8Array> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const ciphertext = new Uint8Array(
    await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: magic as Bytes, tagLength: 128 }, key, plaintext as Bytes),
  );
  const out = target ?? new Uint8Array(HEADER_BYTES + ciphertext.length);
  out.set(magic, offset);
  out.set(iv, offset + MAGIC_BYTES);
  out.set(ciphertext, offset + HEADER_BYTES);
  return target ? out.subarray(offset, offset + HEADER_BYTES + ciphertext.length) : out;
}

/**
 * Opens a sealed file whose magic the caller recognised. A wrong key or altered bytes fail with the
 * platform's decryption error.
 */
export async function openFile(key: CryptoKey, file: Uint8Array): Promise<Uint8Array> {
  const magic = file.subarray(0, MAGIC_BYTES);
  const iv = file.subarray(MAGIC_BYTES, HEADER_BYTES);
  const plaintext = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: iv as Bytes, additionalData: magic as Bytes, tagLength: 128 },
    key,
    file.subarray(HEADER_BYTES) as Bytes,
  );
  return new Uint8Array(plaintext);
}
