/** A record sealed with AES-GCM, stored as a structured value. */
export interface SealedEnvelope {
  readonly version: 1;
  /** 12 random bytes, fresh for every envelope. */
  readonly iv: Uint8Array;
  /** The AES-GCM output: ciphertext followed by the 16-byte tag. */
  readonly ciphertext: Uint8Array;
}

/** Associated data of each record kind; binding the id means a record moved to another key does not open. */
export const JOURNAL_UPDATE_AAD = 'MIRL/local-journal/v1';
export const versionAad = (versionId: string): string => 'MIRL/local-version/v1/' + versionId;
export const receiptAad = (receiptId: string): string => 'MIRL/local-permanent-receipt/v1/' + receiptId;
export const catalogAad = (bookId: string): string => 'MIRL/local-catalog/v1/' + bookId;
export const copyDestinationAad = (destinationId: string): string => 'MIRL/copy-destination/v1/' + destinationId;

const encoder = new TextEncoder();

/** Seals `plaintext` under `key` with a fresh IV and the given associated data. */
export async function seal(key: CryptoKey, associatedData: string, plaintext: Uint8Array): Promise<SealedEnvelope> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const ciphertext = await crypto.subtle.encrypt(
    { name: 'AES-GCM', iv, additionalData: encoder.encode(associatedData) },
    key,
    plaintext as Uint8Array<ArrayBuffer>,
  );
  return { version: 1, iv, ciphertext: new Uint8Array(ciphertext) };
}

/** Seals the UTF-8 JSON of `value`. */
export function sealJson(key: CryptoKey, associatedData: string, value: unknown): Promise<SealedEnvelope> {
  return seal(key, associatedData, encoder.encode(JSON.stringify(value)));
}

/** Returns the bytes of a stored binary field, or null when it is not one. */
export function storedBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return null;
}

/**
 * Opens an envelope whose `version` the caller has checked. A wrong key, altered bytes or other
 * associated data fail with the platform's decryption error.
 */
export async function unseal(key: CryptoKey, associatedData: string, envelope: SealedEnvelope): Promise<Uint8Array> {
  const iv = storedBytes(envelope.iv);
  const ciphertext = storedBytes(envelope.ciphertext);
  if (!iv || !ciphertext) throw new Error('Invalid local envelope.');
  const plaintext = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: iv as Uint8Array<ArrayBuffer>, additionalData: encoder.encode(associatedData) },
    key,
    ciphertext as Uint8Array<ArrayBuffer>,
  );
  return new Uint8Array(plaintext);
}

const decoder = new TextDecoder('utf-8', { fatal: true });

/** Opens an envelope and parses its UTF-8 JSON. */
export async function unsealJson(key: CryptoKey, associatedData: string, envelope: SealedEnvelope): Promise<unknown> {
  return JSON.parse(decoder.decode(await unseal(key, associatedData, envelope)));
}

/** The stored `version` of an envelope-shaped value, or undefined. */
export function envelopeVersion(value: unknown): unknown {
  return typeof value === 'object' && value !== null ? (value as { version?: unknown }).version : undefined;
}

/** True when two stored envelopes hold the same version, IV and ciphertext bytes. */
export function sameEnvelope(a: unknown, b: unknown): boolean {
  if (envelopeVersion(a) !== envelopeVersion(b)) return false;
  const pairs: Array<[unknown, unknown]> = [
    [(a as SealedEnvelope).iv, (b as SealedEnvelope).iv],
    [(a as SealedEnvelope).ciphertext, (b as SealedEnvelope).ciphertext],
  ];
  return pairs.every(([x, y]) => {
    const p = storedBytes(x);
    const q = storedBytes(y);
    if (!p || !q || p.length !== q.length) return false;
    for (let i = 0; i < p.length; i++) if (p[i] !== q[i]) return false;
    return true;
  });
}

/**
 * Runs `task` over `items` with at most `width` calls in flight, keeping the order of results.
 * Opening thousands of records at once would hold every intermediate buffer at the same time.
 */
export async function mapBounded<T, R>(
  items: readonly T[],
  width: number,
  task: (item: T, index: number) => Promise<R>,
  between?: () => void,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  for (let start = 0; start < items.length; start += width) {
    if (start > 0) between?.();
    const end = Math.min(items.length, start + width);
    const batch: Promise<void>[] = [];
    for (let i = start; i < end; i++) batch.push(task(items[i], i).then((r) => void (results[i] = r)));
    await Promise.all(batch);
  }
  return results;
}
