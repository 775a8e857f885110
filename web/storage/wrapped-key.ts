import { StorageCode } from './errors';
import { storedBytes } from './envelope';

/** The `metadata` key of a database's local key, wrapped under the device key. */
export const WRAPPED_KEY = 'wrapped-key';
/** The `metadata` key under which earlier releases kept the local key itself. */
export const RAW_KEY = 'key';

/** Associated data of a wrapped local key: it opens only as the key of the database it names. */
export const localKeyAad = (databaseName: string): string => 'MIRL/local-key/v1/' + databaseName;

/** A local key as stored on the desktop: AES-GCM under the device key, never the key itself. */
export interface WrappedKeyRecord {
  readonly version: 1;
  /** 12 random bytes. */
  readonly iv: Uint8Array;
  /** The 32 key bytes sealed with AES-GCM: 48 bytes with the tag. */
  readonly wrapped: Uint8Array;
}

const encoder = new TextEncoder();
const LOCAL_KEY = { name: 'AES-GCM', length: 256 } as const;

/**
 * Makes a new local key for `databaseName`, wrapped under `deviceKey`. The key handed back is the
 * one unwrapped from the record, which cannot be exported; the extractable original needed for
 * wrapping is dropped at once.
 */
export async function newWrappedKey(deviceKey: CryptoKey, databaseName: string): Promise<{ record: WrappedKeyRecord; key: CryptoKey }> {
  const original = await crypto.subtle.generateKey(LOCAL_KEY, true, ['encrypt', 'decrypt']);
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const wrapped = await crypto.subtle.wrapKey('raw', original, deviceKey, {
    name: 'AES-GCM',
    iv,
    additionalData: encoder.encode(localKeyAad(databaseName)),
  });
  const record: WrappedKeyRecord = { version: 1, iv, wrapped: new Uint8Array(wrapped) };
  return { record, key: await unwrapLocalKey(deviceKey, databaseName, record) };
}

/**
 * Opens a stored wrapped key. A record of another shape, of another database, or wrapped under
 * another device key is `MIRL_LOCAL_KEY_INVALID`.
 */
export async function unwrapLocalKey(deviceKey: CryptoKey, databaseName: string, stored: unknown): Promise<CryptoKey> {
  const record = stored as Partial<WrappedKeyRecord> | null;
  const iv = storedBytes(record?.iv);
  const wrapped = storedBytes(record?.wrapped);
  if (typeof record !== 'object' || record === null || record.version !== 1 || iv?.length !== 12 || wrapped?.length !== 48) {
    throw new Error(StorageCode.localKeyInvalid);
  }
  try {
    return await crypto.subtle.unwrapKey(
      'raw',
      wrapped as Uint8Array<ArrayBuffer>,
      deviceKey,
      { name: 'AES-GCM', iv: iv as Uint8Array<ArrayBuffer>, additionalData: encoder.encode(localKeyAad(databaseName)) },
      LOCAL_KEY,
      false,
      ['encrypt', 'decrypt'],
    );
  } catch (error) {
    throw new Error(StorageCode.localKeyInvalid, { cause: error });
  }
}
