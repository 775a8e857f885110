/** Checking a genesis record file offline, against the manuscript and the archive data it claims. */
import { sha256Hex } from '../base';
import { checkArchiveData, type ArchiveData } from '../storage';
import { GENESIS_MAX_BYTES, journalCommitment } from './commitment';
import { genesisSignedBytes, parseGenesisFile, type GenesisRecord } from './genesis';
import { keyFingerprint, verifyBytes } from './keys';

/** How one input compared with the record: not given, equal, different, or not computable. */
export type ComparisonState = 'unchecked' | 'match' | 'mismatch' | 'invalid';

/** What {@link verifyGenesis} found. */
export interface GenesisVerification {
  readonly record: GenesisRecord;
  readonly signatureValid: boolean;
  /** SHA-256 of the record's raw public key. */
  readonly fingerprint: string;
  readonly manuscript: ComparisonState;
  readonly journal: ComparisonState;
}

async function compare(expected: string, compute: () => Promise<string>): Promise<ComparisonState> {
  try {
    return (await compute()) === expected ? 'match' : 'mismatch';
  } catch {
    return 'invalid';
  }
}

/**
 * Parses a record file strictly (its codes pass through), verifies its signature, and compares the
 * manuscript's exact bytes and the archive data's journal commitment with the record when given.
 */
export async function verifyGenesis(recordBytes: Uint8Array, manuscriptBytes?: Uint8Array, archiveData?: ArchiveData): Promise<GenesisVerification> {
  const record = parseGenesisFile(recordBytes);
  const signatureValid = await verifyBytes(record.publicKey, record.signature, genesisSignedBytes(record));
  const fingerprint = await keyFingerprint(record.publicKey);
  const manuscript: ComparisonState =
    manuscriptBytes === undefined
      ? 'unchecked'
      : await compare(record.manuscriptHash, async () => {
          if (!(manuscriptBytes instanceof Uint8Array) || manuscriptBytes.length > GENESIS_MAX_BYTES) throw new Error('manuscript');
          return sha256Hex(manuscriptBytes);
        });
  const journal: ComparisonState =
    archiveData === undefined ? 'unchecked' : await compare(record.journalHash, () => journalCommitment(checkArchiveData(archiveData)));
  return { record, signatureValid, fingerprint, manuscript, journal };
}
