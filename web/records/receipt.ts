/** Permanent protection receipts: the strict reader of their JSON. */
import { base64UrlLength, isBase64Url, isHex64, isPlainObject } from '../base';
import { fail, RecordsCode } from './errors';
import { configuredGateway } from './gateway';
import { hasExactKeys, strictUtf8 } from './json';

/** An Arweave format-2 data transaction: moves no tokens, carries no tags. */
export interface ArweaveTransaction {
  readonly format: 2;
  readonly last_tx: string;
  readonly owner: string;
  readonly tags: readonly [];
  readonly target: '';
  readonly quantity: '0';
  readonly data_size: string;
  readonly data_root: string;
  readonly reward: string;
  readonly id: string;
  readonly signature: string;
}

/** What a gateway reported about a transaction. */
export type Observation =
  | { readonly state: 'included'; readonly blockHash: string; readonly blockHeight: number; readonly confirmations: number }
  | { readonly state: 'pending' }
  | { readonly state: 'unavailable' };

/** One deposited file: the archive first, the seal second. */
export interface ReceiptFile {
  readonly kind: 'archive' | 'seal';
  readonly sha256: string;
  readonly bytes: number;
  readonly transaction: ArweaveTransaction;
  readonly attempted: boolean;
  readonly observation?: Observation;
  readonly recovered?: true;
}

/** A parsed receipt; treat it as immutable (it is frozen throughout). */
export interface PermanentReceipt {
  readonly version: 1;
  readonly network: 'arweave';
  readonly evidence: 'gateway-observation';
  readonly gateway: string;
  readonly ceilingWinston: string;
  readonly minimumConfirmations: number;
  readonly files: readonly ReceiptFile[];
}

/** Largest receipt, in bytes. */
export const RECEIPT_MAX_BYTES = 16_384;
/** Largest deposited archive and seal, in bytes. */
export const RECEIPT_ARCHIVE_MAX_BYTES = 33_554_432;
export const RECEIPT_SEAL_MAX_BYTES = 4096;

const RECEIPT_KEYS = ['version', 'network', 'evidence', 'gateway', 'ceilingWinston', 'minimumConfirmations', 'files'];
const FILE_KEYS = ['kind', 'sha256', 'bytes', 'transaction', 'attempted'];
const FILE_OPTIONAL = ['observation', 'recovered'];
const TRANSACTION_KEYS = ['format', 'last_tx', 'owner', 'tags', 'target', 'quantity', 'data_size', 'data_root', 'reward', 'id', 'signature'];
const AMOUNT = /^(0|[1-9][0-9]{0,29})$/;
const SIZE = /^[1-9][0-9]{0,7}$/;

const isBytesOf = (value: unknown, length: number): value is string =>
  typeof value === 'string' && isBase64Url(value) && base64UrlLength(value) === length && value.length === Math.ceil((length * 4) / 3);
const isInteger = (value: unknown, min: number, max: number): value is number =>
  Number.isSafeInteger(value) && (value as number) >= min && (value as number) <= max;

/** Checks a transaction against its file entry's size; the codes of a malformed transaction. */
export function checkTransaction(value: unknown, bytes: number): ArweaveTransaction {
  const invalid = () => fail(RecordsCode.invalidTransaction);
  if (!isPlainObject(value) || !hasExactKeys(value, TRANSACTION_KEYS)) invalid();
  const t = value as Record<string, unknown>;
  if (
    t.format !== 2 ||
    !(t.last_tx === '' || isBytesOf(t.last_tx, 32) || isBytesOf(t.last_tx, 48)) ||
    !isBytesOf(t.owner, 512) ||
    !Array.isArray(t.tags) ||
    t.tags.length !== 0 ||
    t.target !== '' ||
    t.quantity !== '0' ||
    !isBytesOf(t.data_root, 32) ||
    !isBytesOf(t.id, 32) ||
    !isBytesOf(t.signature, 512)
  ) {
    invalid();
  }
  if (typeof t.reward !== 'string' || !AMOUNT.test(t.reward)) fail(RecordsCode.invalidAmount);
  if (typeof t.data_size !== 'string' || !SIZE.test(t.data_size)) fail(RecordsCode.invalidSize);
  const size = Number(t.data_size);
  if (size < 1 || size > RECEIPT_ARCHIVE_MAX_BYTES || size !== bytes) fail(RecordsCode.invalidSize);
  return Object.freeze({
    format: 2,
    last_tx: t.last_tx as string,
    owner: t.owner as string,
    tags: Object.freeze([]) as readonly [],
    target: '',
    quantity: '0',
    data_size: t.data_size as string,
    data_root: t.data_root as string,
    reward: t.reward as string,
    id: t.id as string,
    signature: t.signature as string,
  });
}

function checkObservation(value: unknown): Observation {
  const invalid = () => fail(RecordsCode.invalidReceipt);
  if (!isPlainObject(value)) invalid();
  const o = value as Record<string, unknown>;
  if (o.state === 'pending' || o.state === 'unavailable') {
    if (!hasExactKeys(o, ['state'])) invalid();
    return Object.freeze({ state: o.state });
  }
  if (
    o.state !== 'included' ||
    !hasExactKeys(o, ['state', 'blockHash', 'blockHeight', 'confirmations']) ||
    typeof o.blockHash !== 'string' ||
    o.blockHash.length !== 64 ||
    !isBase64Url(o.blockHash) ||
    !isInteger(o.blockHeight, 0, Number.MAX_SAFE_INTEGER) ||
    !isInteger(o.confirmations, 1, Number.MAX_SAFE_INTEGER)
  ) {
    invalid();
  }
  return Object.freeze({ state: 'included', blockHash: o.blockHash as string, blockHeight: o.blockHeight as number, confirmations: o.confirmations as number });
}

function checkFile(value: unknown, index: number): ReceiptFile {
  const invalid = () => fail(RecordsCode.invalidReceipt);
  if (!isPlainObject(value)) invalid();
  const f = value as Record<string, unknown>;
  const keys = Object.keys(f);
  if (!FILE_KEYS.every((k) => Object.hasOwn(f, k)) || !keys.every((k) => FILE_KEYS.includes(k) || FILE_OPTIONAL.includes(k))) invalid();
  const kind = index === 0 ? 'archive' : 'seal';
  if (f.kind !== kind || !isHex64(f.sha256) || !isInteger(f.bytes, 1, kind === 'seal' ? RECEIPT_SEAL_MAX_BYTES : RECEIPT_ARCHIVE_MAX_BYTES)) invalid();
  if (typeof f.attempted !== 'boolean') invalid();
  const transaction = checkTransaction(f.transaction, f.bytes as number);
  const file: { -readonly [K in keyof ReceiptFile]: ReceiptFile[K] } = { kind, sha256: f.sha256 as string, bytes: f.bytes as number, transaction, attempted: f.attempted as boolean };
  if (Object.hasOwn(f, 'observation')) {
    file.observation = checkObservation(f.observation);
    if (!file.attempted) invalid();
  }
  if (Object.hasOwn(f, 'recovered')) {
    if (f.recovered !== true || file.observation?.state !== 'included') invalid();
    file.recovered = true;
  }
  return Object.freeze(file);
}

/**
 * Reads receipt bytes strictly: 1 to 16,384 bytes of UTF-8 JSON of the receipt format, naming the
 * configured gateway, every entry and transaction valid, the rewards within the ceiling. Fails with
 * `MIRL_PERMANENT_INVALID_RECEIPT` or the more precise code of the rule broken.
 */
export function parseReceipt(bytes: Uint8Array, gateway: string = configuredGateway()): PermanentReceipt {
  const invalid = () => fail(RecordsCode.invalidReceipt);
  if (!(bytes instanceof Uint8Array) || bytes.length < 1 || bytes.length > RECEIPT_MAX_BYTES) invalid();
  const text = strictUtf8(bytes);
  if (text === undefined) invalid();
  let value: unknown;
  try {
    value = JSON.parse(text as string);
  } catch {
    return invalid();
  }
  if (!isPlainObject(value) || !hasExactKeys(value, RECEIPT_KEYS)) invalid();
  const r = value as Record<string, unknown>;
  if (r.version !== 1 || r.network !== 'arweave' || r.evidence !== 'gateway-observation' || r.gateway !== gateway) invalid();
  if (typeof r.ceilingWinston !== 'string' || !AMOUNT.test(r.ceilingWinston)) fail(RecordsCode.invalidAmount);
  if (!isInteger(r.minimumConfirmations, 1, 100_000)) invalid();
  if (!Array.isArray(r.files) || r.files.length < 1 || r.files.length > 2) invalid();
  const files = (r.files as unknown[]).map(checkFile);
  const ids = new Set(files.map((f) => f.transaction.id));
  if (ids.size !== files.length || files.some((f) => f.transaction.owner !== files[0].transaction.owner)) invalid();
  const rewards = files.reduce((sum, f) => sum + BigInt(f.transaction.reward), 0n);
  if (rewards > BigInt(r.ceilingWinston as string)) fail(RecordsCode.ceilingExceeded);
  return Object.freeze({
    version: 1,
    network: 'arweave',
    evidence: 'gateway-observation',
    gateway: r.gateway as string,
    ceilingWinston: r.ceilingWinston as string,
    minimumConfirmations: r.minimumConfirmations as number,
    files: Object.freeze(files),
  });
}
