import { deviceKey, keyProtection } from '../host';
import { request, transact } from './database';
import { storedBytes } from './envelope';
import { StorageCode } from './errors';

/** The `metadata` key of the work's signing pair. */
export const SIGNER_KEY = 'signer';

/** The work's ECDSA P-256 signing pair as stored under "signer". */
export interface SigningPair {
  readonly privateKey: CryptoKey;
  readonly publicKey: CryptoKey;
}

/**
 * The signing pair as stored on the desktop: the private key sealed with AES-GCM under the device
 * key, never the key itself; the public point beside it, bound to the sealed key.
 */
export interface WrappedSignerRecord {
  readonly version: 1;
  /** The 65 bytes of the uncompressed public point. */
  readonly publicKey: Uint8Array;
  /** 12 random bytes. */
  readonly iv: Uint8Array;
  /** The PKCS #8 private key sealed with AES-GCM, tag included. */
  readonly wrapped: Uint8Array;
}

const INVALID_SIGNER = 'Invalid signing key pair.';
const ECDSA = { name: 'ECDSA', namedCurve: 'P-256' } as const;
const encoder = new TextEncoder();
// A PKCS #8 P-256 key is about 140 bytes; the bound only keeps a damaged record from costing much.
const MAX_WRAPPED = 512;

/**
 * Associated data of a wrapped signing key: it opens only as the key of the database it names,
 * beside the public point stored with it, so neither can be swapped for another.
 */
export function signerAad(databaseName: string, publicKey: Uint8Array): Uint8Array {
  let hex = '';
  for (const byte of publicKey) hex += byte.toString(16).padStart(2, '0');
  return encoder.encode(`MIRL/signer/v1/${databaseName}/${hex}`);
}

function isEcdsaP256(key: unknown, type: KeyType, usage: KeyUsage): key is CryptoKey {
  return (
    key instanceof CryptoKey &&
    key.type === type &&
    key.algorithm.name === 'ECDSA' &&
    (key.algorithm as EcKeyAlgorithm).namedCurve === 'P-256' &&
    key.usages.includes(usage)
  );
}

/** The stored signing pair, checked: an ECDSA P-256 private key that signs and a public key that verifies. */
export function checkSigningPair(value: unknown): SigningPair {
  const pair = value as Partial<SigningPair> | null;
  if (typeof pair !== 'object' || pair === null || !isEcdsaP256(pair.privateKey, 'private', 'sign') || !isEcdsaP256(pair.publicKey, 'public', 'verify')) {
    throw new Error(INVALID_SIGNER);
  }
  return { privateKey: pair.privateKey, publicKey: pair.publicKey };
}

/** True for a value of the wrapped record's shape (whether it opens is another matter). */
function isWrappedShape(value: unknown): boolean {
  const record = value as Partial<WrappedSignerRecord> | null;
  return typeof record === 'object' && record !== null && record.version === 1 && 'wrapped' in record;
}

/** Opens a wrapped signing pair; one of another shape, database, public point or device key is `MIRL_LOCAL_KEY_INVALID`. */
export async function unwrapSigner(device: CryptoKey, databaseName: string, stored: unknown): Promise<SigningPair> {
  const record = stored as Partial<WrappedSignerRecord> | null;
  const publicRaw = storedBytes(record?.publicKey);
  const iv = storedBytes(record?.iv);
  const wrapped = storedBytes(record?.wrapped);
  if (
    !isWrappedShape(stored) ||
    publicRaw?.length !== 65 ||
    publicRaw[0] !== 4 ||
    iv?.length !== 12 ||
    !wrapped ||
    wrapped.length <= 16 ||
    wrapped.length > MAX_WRAPPED
  ) {
    throw new Error(StorageCode.localKeyInvalid);
  }
  try {
    const [privateKey, publicKey] = await Promise.all([
      crypto.subtle.unwrapKey(
        'pkcs8',
        wrapped as Uint8Array<ArrayBuffer>,
        device,
        { name: 'AES-GCM', iv: iv as Uint8Array<ArrayBuffer>, additionalData: signerAad(databaseName, publicRaw) as Uint8Array<ArrayBuffer> },
        ECDSA,
        false,
        ['sign'],
      ),
      // Public keys stay exportable: signed records carry their raw point.
      crypto.subtle.importKey('raw', publicRaw as Uint8Array<ArrayBuffer>, ECDSA, true, ['verify']),
    ]);
    return checkSigningPair({ privateKey, publicKey });
  } catch (error) {
    throw new Error(StorageCode.localKeyInvalid, { cause: error });
  }
}

/**
 * Makes a new signing pair for `databaseName`, its private key wrapped under `device`. The pair
 * handed back is the one opened from the record, whose private key cannot be exported; the
 * extractable original needed for wrapping is dropped at once.
 */
export async function newWrappedSigner(device: CryptoKey, databaseName: string): Promise<{ record: WrappedSignerRecord; pair: SigningPair }> {
  const original = await crypto.subtle.generateKey(ECDSA, true, ['sign', 'verify']);
  const publicKey = new Uint8Array(await crypto.subtle.exportKey('raw', original.publicKey));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const wrapped = await crypto.subtle.wrapKey('pkcs8', original.privateKey, device, {
    name: 'AES-GCM',
    iv,
    additionalData: signerAad(databaseName, publicKey) as Uint8Array<ArrayBuffer>,
  });
  const record: WrappedSignerRecord = { version: 1, publicKey, iv, wrapped: new Uint8Array(wrapped) };
  return { record, pair: await unwrapSigner(device, databaseName, record) };
}

const readSigner = (database: IDBDatabase): Promise<unknown> =>
  transact(database, ['metadata'], 'readonly', (tx) => request(tx.objectStore('metadata').get(SIGNER_KEY)), { tombstone: true });

/** The device key the pair is wrapped under, inside the desktop host; null in the browser. */
async function wrappingKey(): Promise<CryptoKey | null> {
  const protection = keyProtection();
  if (protection === 'browser') return null;
  const device = protection === 'unavailable' ? null : await deviceKey();
  // Without the device key no pair may be used, nor one stored unwrapped.
  if (!device) throw new Error(StorageCode.localKeyUnavailable);
  return device;
}

/**
 * Returns the stored signing pair, storing a new one first when none exists; the first stored pair
 * wins, so two openers racing sign with the same pair.
 *
 * Inside the desktop host the private key is kept only wrapped under the host's device key. A
 * pair an earlier release kept as it is cannot be wrapped (its private key does not export): it
 * is replaced by a new wrapped pair, which records signed before keep verifying with the public
 * key they carry. In the browser the pair is non-extractable, under the browser's own protection.
 */
export async function provisionSigningPair(database: IDBDatabase): Promise<SigningPair> {
  const device = await wrappingKey();
  if (!device) {
    const fresh = await crypto.subtle.generateKey(ECDSA, false, ['sign', 'verify']);
    const candidate: SigningPair = { privateKey: fresh.privateKey, publicKey: fresh.publicKey };
    return checkSigningPair(
      await transact(
        database,
        ['metadata'],
        'readwrite',
        async (tx) => {
          const metadata = tx.objectStore('metadata');
          const existing = await request(metadata.get(SIGNER_KEY));
          if (existing !== undefined) return existing;
          await request(metadata.put(candidate, SIGNER_KEY));
          return candidate;
        },
        { tombstone: true },
      ),
    );
  }
  const existing = await readSigner(database);
  if (isWrappedShape(existing)) return unwrapSigner(device, database.name, existing);
  // Made outside the transaction so that it never waits on cryptography.
  const made = await newWrappedSigner(device, database.name);
  const stored = await transact(
    database,
    ['metadata'],
    'readwrite',
    async (tx) => {
      const metadata = tx.objectStore('metadata');
      const now = await request(metadata.get(SIGNER_KEY));
      // Another opener stored a wrapped pair first: its pair is the one.
      if (isWrappedShape(now)) return now;
      await request(metadata.put(made.record, SIGNER_KEY));
      return made.record;
    },
    { tombstone: true },
  );
  return stored === made.record ? made.pair : unwrapSigner(device, database.name, stored);
}

/**
 * The stored signing public key, or null when no pair is kept. Never creates one. Inside the
 * desktop host a pair an earlier release kept unwrapped counts as none: the next signature
 * replaces it.
 */
export async function storedSigningPublicKey(database: IDBDatabase): Promise<CryptoKey | null> {
  const device = await wrappingKey();
  const stored = await readSigner(database);
  if (stored === undefined) return null;
  if (!device) return checkSigningPair(stored).publicKey;
  if (!isWrappedShape(stored)) return null;
  return (await unwrapSigner(device, database.name, stored)).publicKey;
}
