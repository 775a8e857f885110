/** Storage-side checks of permanent receipts; their content is checked where receipts are parsed. */
import { StorageCode } from './errors';

/** Prefix of a receipt's key in a work database. */
export const RECEIPT_PREFIX = 'permanence/v1/';
/** Largest receipt stored, in bytes. */
export const RECEIPT_MAX_BYTES = 16_384;

/** 43 base64url characters encoding exactly 32 bytes (the last one carries 2 zero bits). */
export function checkReceiptId(id: unknown): string {
  if (typeof id !== 'string' || !/^[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/.test(id)) {
    throw new Error(StorageCode.invalidReceiptId);
  }
  return id;
}

const decoder = new TextDecoder('utf-8', { fatal: true });

/** Receipt bytes: 1 to 16,384 bytes of UTF-8 JSON. Returns them unchanged. */
export function checkReceiptBytes(bytes: unknown): Uint8Array {
  if (!(bytes instanceof Uint8Array) || bytes.length < 1 || bytes.length > RECEIPT_MAX_BYTES) {
    throw new Error(StorageCode.invalidReceipt);
  }
  try {
    JSON.parse(decoder.decode(bytes));
  } catch {
    throw new Error(StorageCode.invalidReceipt);
  }
  return bytes;
}
