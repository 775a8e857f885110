/** The genesis record: its shape, the bytes it signs and its one accepted file form. */
import { isHex64, isPlainObject } from '../base';
import { fail, RecordsCode } from './errors';
import { compactJsonBytes, hasExactKeys, strictUtf8, utf8 } from './json';
import { isPublicKeyText, isSignatureText } from './keys';

/** A genesis record: the manuscript and journal hashes signed by the work's key. */
export interface GenesisRecord {
  readonly version: 1;
  readonly scope: 'local-unanchored';
  readonly manuscriptHash: string;
  readonly journalHash: string;
  readonly publicKey: string;
  readonly signature: string;
}

/** The keys of a record, in the order of its file form. */
export const GENESIS_KEYS = ['version', 'scope', 'manuscriptHash', 'journalHash', 'publicKey', 'signature'] as const;
/** Largest genesis file, in bytes. */
export const GENESIS_FILE_MAX_BYTES = 4096;
/** Name and media type of the saved record. */
export const GENESIS_FILE = { name: 'manuscrit.mirlgen', type: 'application/json' } as const;
/** Domain text of the signed bytes. */
export const GENESIS_DOMAIN = 'MIRL/genesis/v1';

/** Checks a record's shape (`MIRL_INVALID_GENESIS`) and answers a copy with its keys in file order. */
export function checkGenesis(value: unknown): GenesisRecord {
  if (!isPlainObject(value) || !hasExactKeys(value, GENESIS_KEYS)) fail(RecordsCode.invalidGenesis);
  const v = value as Record<string, unknown>;
  if (
    v.version !== 1 ||
    v.scope !== 'local-unanchored' ||
    !isHex64(v.manuscriptHash) ||
    !isHex64(v.journalHash) ||
    !isPublicKeyText(v.publicKey) ||
    !isSignatureText(v.signature)
  ) {
    fail(RecordsCode.invalidGenesis);
  }
  return {
    version: 1,
    scope: 'local-unanchored',
    manuscriptHash: v.manuscriptHash as string,
    journalHash: v.journalHash as string,
    publicKey: v.publicKey as string,
    signature: v.signature as string,
  };
}

/** The bytes the record's signature covers. */
export function genesisSignedBytes(record: Omit<GenesisRecord, 'signature'>): Uint8Array {
  return compactJsonBytes([GENESIS_DOMAIN, record.version, record.scope, record.manuscriptHash, record.journalHash, record.publicKey]);
}

/** The file form: compact JSON with the keys in table order, no trailing newline. */
export function genesisFileText(record: GenesisRecord): string {
  const checked = checkGenesis(record);
  return JSON.stringify(checked, GENESIS_KEYS as unknown as string[]);
}

/** The file form as UTF-8 bytes. */
export function genesisFileBytes(record: GenesisRecord): Uint8Array {
  return utf8(genesisFileText(record));
}

/**
 * Reads a genesis file: at most 4096 bytes (`MIRL_GENESIS_TOO_LARGE`), strict UTF-8 JSON of a valid
 * record (`MIRL_INVALID_GENESIS`), written exactly in its canonical form (`MIRL_INVALID_GENESIS_ENCODING`).
 */
export function parseGenesisFile(bytes: Uint8Array): GenesisRecord {
  if (!(bytes instanceof Uint8Array)) fail(RecordsCode.invalidGenesisEncoding);
  if (bytes.length > GENESIS_FILE_MAX_BYTES) fail(RecordsCode.genesisTooLarge);
  const text = strictUtf8(bytes);
  if (text === undefined) fail(RecordsCode.invalidGenesisEncoding);
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return fail(RecordsCode.invalidGenesisEncoding);
  }
  const record = checkGenesis(parsed);
  // Spacing, key order, escapes or a trailing newline would give the same record another text.
  if (genesisFileText(record) !== text) fail(RecordsCode.invalidGenesisEncoding);
  return record;
}
