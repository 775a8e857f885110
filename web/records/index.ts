// Signed records: genesis records, contributions and publication opinions, permanent receipts.
export { RecordsCode } from './errors';
export {
  PLACEHOLDER_SIGNATURE,
  PUBLIC_KEY_CHARS,
  SIGNATURE_CHARS,
  encodePublicKey,
  importPublicKey,
  isPublicKeyText,
  isSignatureText,
  keyFingerprint,
  signBytes,
  verifyBytes,
} from './keys';
export {
  GENESIS_DOMAIN,
  GENESIS_FILE,
  GENESIS_FILE_MAX_BYTES,
  GENESIS_KEYS,
  checkGenesis,
  genesisFileBytes,
  genesisFileText,
  genesisSignedBytes,
  parseGenesisFile,
  type GenesisRecord,
} from './genesis';
export { GENESIS_MAX_BYTES, commitmentBytes, commitmentMetadata, journalCommitment } from './commitment';
export { verifyGenesis, type ComparisonState, type GenesisVerification } from './verify-genesis';
export { BODY_MAX_UNITS, NAME_MAX_UNITS, isEntryBody, isEntryName } from './fields';
export { sceneHash, workHash } from './hashes';
export { PASSAGE_MAX_UNITS, checkPassage, makePassage, resolvePassage, type Passage, type ResolvedPassage } from './passage';
export {
  CONTRIBUTION_KINDS,
  CONTRIBUTION_LIMIT,
  checkContribution,
  contributionSignedBytes,
  contributionValue,
  type Contribution,
  type ContributionKind,
} from './contribution';
export {
  PARENTS_LIMIT,
  PUBLICATION_LIMIT,
  checkPublication,
  publicationSignedBytes,
  publicationValue,
  type PublicationEntry,
  type PublicationKind,
} from './publication';
export { VerifyCache } from './verify-cache';
export { listContributions, type ContributionList, type VerifiedContribution } from './list-contributions';
export { presentWorkHash, reviewPublication, type PublicationReview, type Reviewer, type ReviewerStatus } from './review';
export { DEFAULT_GATEWAY, configuredGateway } from './gateway';
export {
  RECEIPT_ARCHIVE_MAX_BYTES,
  RECEIPT_MAX_BYTES,
  RECEIPT_SEAL_MAX_BYTES,
  checkTransaction,
  parseReceipt,
  type ArweaveTransaction,
  type Observation,
  type PermanentReceipt,
  type ReceiptFile,
} from './receipt';
export { verifyReceiptOffline, type ArweaveChecks, type ReceiptVerification } from './verify-receipt';
export { READER_FILE, READER_MAX_BYTES, READER_TIMEOUT_MS, READER_UNAVAILABLE, builtReader, loadRecoveryReader, type ReaderRelease, type ReaderSources } from './reader-delivery';
