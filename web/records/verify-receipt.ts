/** Checking a receipt offline against the exact files it describes: signatures, digests and data roots. */
import { sha256Hex } from '../base';
import { fail, RecordsCode } from './errors';
import { utf8 } from './json';
import { checkTransaction, parseReceipt, type ArweaveTransaction, type PermanentReceipt } from './receipt';

/** The Arweave protocol computations a receipt check needs, done without any network. */
export interface ArweaveChecks {
  /** True when the transaction's id is the hash of its signature and the owner's signature verifies. */
  verifyTransaction(transaction: ArweaveTransaction): Promise<boolean>;
  /** The data root of `bytes` by Arweave's chunking rules, in base64url. */
  dataRoot(bytes: Uint8Array): Promise<string>;
}

/** What an offline check proves: signatures and files, never the chain. */
export interface ReceiptVerification {
  readonly receipt: PermanentReceipt;
  readonly signatures: 'valid';
  readonly files: 'match';
  readonly chain: 'not-verified';
}

/**
 * Verifies `receipt` against `files` (the archive, then the seal when listed), on a normalised copy:
 * `MIRL_PERMANENT_INVALID_CONFIGURATION` when the files do not match the entries in number or size,
 * `MIRL_ARWEAVE_INVALID_SIGNATURE` for a transaction that does not verify, `MIRL_ARWEAVE_CONTENT_MISMATCH`
 * for a file whose digest, size or data root differs.
 */
export async function verifyReceiptOffline(receipt: PermanentReceipt, files: readonly Uint8Array[], arweave: ArweaveChecks): Promise<ReceiptVerification> {
  const copy = parseReceipt(utf8(JSON.stringify(receipt)), receipt.gateway);
  if (files.length !== copy.files.length || copy.files.some((entry, i) => !(files[i] instanceof Uint8Array) || files[i].length !== entry.bytes)) {
    fail(RecordsCode.invalidConfiguration);
  }
  for (let i = 0; i < copy.files.length; i++) {
    const entry = copy.files[i];
    const file = files[i];
    const transaction = checkTransaction(entry.transaction, entry.bytes);
    let signed = false;
    try {
      signed = await arweave.verifyTransaction(transaction);
    } catch {
      signed = false;
    }
    if (!signed) fail(RecordsCode.invalidSignature);
    if ((await sha256Hex(file)) !== entry.sha256) fail(RecordsCode.contentMismatch);
    // The signature covers the data root, not the data: recompute it from the file itself.
    if (String(file.length) !== transaction.data_size || (await arweave.dataRoot(file)) !== transaction.data_root) fail(RecordsCode.contentMismatch);
  }
  return Object.freeze({ receipt: copy, signatures: 'valid', files: 'match', chain: 'not-verified' });
}
