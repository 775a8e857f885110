/** Error codes of signed records that callers and the interface tell apart. */
export const RecordsCode = {
  genesisUnavailable: 'MIRL_GENESIS_UNAVAILABLE',
  genesisTooLarge: 'MIRL_GENESIS_TOO_LARGE',
  invalidGenesisKeypair: 'MIRL_INVALID_GENESIS_KEYPAIR',
  changedDuringGenesis: 'MIRL_CHANGED_DURING_GENESIS',
  invalidGenesis: 'MIRL_INVALID_GENESIS',
  invalidGenesisEncoding: 'MIRL_INVALID_GENESIS_ENCODING',

  invalidContribution: 'MIRL_INVALID_CONTRIBUTION',
  invalidPassage: 'MIRL_INVALID_PASSAGE',
  invalidPublication: 'MIRL_INVALID_PUBLICATION',
  contributionLimit: 'MIRL_CONTRIBUTION_LIMIT',
  publicationLimit: 'MIRL_PUBLICATION_LIMIT',
  contributionUnavailable: 'MIRL_CONTRIBUTION_UNAVAILABLE',
  publicationUnavailable: 'MIRL_PUBLICATION_UNAVAILABLE',
  changedPassage: 'MIRL_CHANGED_PASSAGE',
  changedDuringContribution: 'MIRL_CHANGED_DURING_CONTRIBUTION',
  changedDuringPublication: 'MIRL_CHANGED_DURING_PUBLICATION',
  publicationIncomplete: 'MIRL_PUBLICATION_INCOMPLETE',

  invalidReceiptId: 'MIRL_INVALID_PERMANENT_RECEIPT_ID',
  invalidReceiptBytes: 'MIRL_INVALID_PERMANENT_RECEIPT',
  receiptUnreadable: 'MIRL_PERMANENT_RECEIPT_UNREADABLE',
  receiptsUnavailable: 'MIRL_PERMANENT_RECEIPTS_UNAVAILABLE',
  writerClosed: 'MIRL_WRITER_CLOSED',
  invalidReceipt: 'MIRL_PERMANENT_INVALID_RECEIPT',
  ceilingExceeded: 'MIRL_PERMANENT_CEILING_EXCEEDED',
  invalidTransaction: 'MIRL_ARWEAVE_INVALID_TRANSACTION',
  invalidSize: 'MIRL_INVALID_ARWEAVE_SIZE',
  invalidAmount: 'MIRL_INVALID_ARWEAVE_AMOUNT',
  invalidSignature: 'MIRL_ARWEAVE_INVALID_SIGNATURE',
  contentMismatch: 'MIRL_ARWEAVE_CONTENT_MISMATCH',
  invalidConfiguration: 'MIRL_PERMANENT_INVALID_CONFIGURATION',
} as const;

/** Fails with `code` as the message. */
export function fail(code: string): never {
  throw new Error(code);
}
