/** The genesis record of the open work: its manuscript and whole journal, hashed and signed now. */
import * as Y from 'yjs';
import { readWorkView, toMarkdown } from '../model';
import {
  GENESIS_MAX_BYTES,
  PLACEHOLDER_SIGNATURE,
  RecordsCode,
  checkGenesis,
  journalCommitment,
  encodePublicKey,
  genesisFileBytes,
  genesisSignedBytes,
  keyFingerprint,
  signBytes,
  verifyBytes,
  type GenesisRecord,
} from '../records';
import { checkArchiveData } from '../storage';
import { sha256Hex } from '../base';
import { assertSaved } from './saved';
import { replayUpdates } from './replay';
import type { WriterJournal } from './types';
import type { Versions } from './versions';

/** A genesis record as prepared for saving. */
export interface GenesisCertificate {
  /** The signed record. */
  readonly seal: GenesisRecord;
  /** Its file form. */
  readonly bytes: Uint8Array;
  /** The Markdown the record's manuscript hash was computed from. */
  readonly manuscript: string;
  /** SHA-256 of the signing public key. */
  readonly fingerprint: string;
  /** The Writer's revision the record describes. */
  readonly revision: number;
}

/** What the computation reads of its Writer. */
export interface GenesisWriter {
  readonly changeId: number;
  readonly state: 'saved' | 'pending' | 'failed';
  readonly error: unknown;
  flush(): Promise<void>;
}

const encoder = new TextEncoder();

/**
 * Computes a genesis record: after pending versions and a save, from the journal's archive data
 * replayed on a scratch document; `MIRL_CHANGED_DURING_GENESIS` if the work moved meanwhile.
 */
export async function genesisCertificate(writer: GenesisWriter, journal: WriterJournal, versions: Versions): Promise<GenesisCertificate> {
  const archive = journal.archive;
  const identity = journal.identity;
  if (!archive || !identity) throw new Error(RecordsCode.genesisUnavailable);
  await versions.idle();
  await writer.flush();
  assertSaved(writer);
  const revision = writer.changeId;
  const data = checkArchiveData(await archive.read());

  // Its length is checked before anything is copied: MIRL_GENESIS_TOO_LARGE.
  const journalHash = await journalCommitment(data);

  const scratch = new Y.Doc();
  let manuscript: string;
  try {
    await replayUpdates(
      scratch,
      data.updates.map((u) => u.bytes.slice()),
      'replay',
    );
    manuscript = toMarkdown(readWorkView(scratch));
  } finally {
    scratch.destroy();
  }
  const manuscriptBytes = encoder.encode(manuscript);
  if (manuscriptBytes.length > GENESIS_MAX_BYTES) throw new Error(RecordsCode.genesisTooLarge);

  const pair = await identity();
  const unsigned = {
    version: 1 as const,
    scope: 'local-unanchored' as const,
    manuscriptHash: await sha256Hex(manuscriptBytes),
    journalHash,
    publicKey: await encodePublicKey(pair.publicKey),
  };
  checkGenesis({ ...unsigned, signature: PLACEHOLDER_SIGNATURE });
  const signed = genesisSignedBytes(unsigned);
  const signature = await signBytes(pair.privateKey, signed);
  if (!(await verifyBytes(pair.publicKey, signature, signed))) throw new Error(RecordsCode.invalidGenesisKeypair);
  const seal = checkGenesis({ ...unsigned, signature });
  const fingerprint = await keyFingerprint(seal.publicKey);
  if (writer.changeId !== revision) throw new Error(RecordsCode.changedDuringGenesis);
  return { seal, bytes: genesisFileBytes(seal), manuscript, fingerprint, revision };
}
