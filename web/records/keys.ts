/** The encodings every signed record uses: raw P-256 points, fixed-size signatures, key fingerprints. */
import { fromBase64Url, isBase64Url, plainBytes, sha256Hex, toBase64Url } from '../base';

/** Length of an encoded public key: 65 raw bytes in unpadded base64url. */
export const PUBLIC_KEY_CHARS = 87;
/** Length of an encoded signature: 64 bytes (r then s) in unpadded base64url. */
export const SIGNATURE_CHARS = 86;
/** The signature shapes are checked with before signing. */
export const PLACEHOLDER_SIGNATURE = 'A'.repeat(SIGNATURE_CHARS);

const ECDSA = { name: 'ECDSA', namedCurve: 'P-256' } as const;
const SIGN = { name: 'ECDSA', hash: 'SHA-256' } as const;

/** True for 87 canonical base64url characters of an uncompressed point (first byte 4). */
export function isPublicKeyText(value: unknown): value is string {
  // The first character "B" carries the 0x04 prefix of an uncompressed point.
  return typeof value === 'string' && value.length === PUBLIC_KEY_CHARS && value[0] === 'B' && isBase64Url(value);
}

/** True for 86 canonical base64url characters (64 bytes). */
export function isSignatureText(value: unknown): value is string {
  return typeof value === 'string' && value.length === SIGNATURE_CHARS && isBase64Url(value);
}

/** The encoded form of a public key. */
export async function encodePublicKey(key: CryptoKey): Promise<string> {
  return toBase64Url(new Uint8Array(await crypto.subtle.exportKey('raw', key)));
}

/** The SHA-256 of the 65 raw bytes of an encoded public key. */
export function keyFingerprint(publicKey: string): Promise<string> {
  return sha256Hex(fromBase64Url(publicKey));
}

/** Imports an encoded public key for verification; fails on a point off the curve. */
export function importPublicKey(publicKey: string): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', plainBytes(fromBase64Url(publicKey)), ECDSA, false, ['verify']);
}

/** Signs `bytes` with ECDSA P-256 and SHA-256; the platform gives the 64-byte form. */
export async function signBytes(privateKey: CryptoKey, bytes: Uint8Array): Promise<string> {
  return toBase64Url(new Uint8Array(await crypto.subtle.sign(SIGN, privateKey, plainBytes(bytes))));
}

/** True when `signature` verifies over `bytes` with `publicKey` (a key object or its encoded form). Never throws. */
export async function verifyBytes(publicKey: CryptoKey | string, signature: string, bytes: Uint8Array): Promise<boolean> {
  try {
    if (!isSignatureText(signature)) return false;
    const key = typeof publicKey === 'string' ? await importPublicKey(publicKey) : publicKey;
    return await crypto.subtle.verify(SIGN, key, plainBytes(fromBase64Url(signature)), plainBytes(bytes));
  } catch {
    return false;
  }
}
