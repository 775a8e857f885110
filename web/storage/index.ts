export {
  LEGACY_WORK_DATABASE,
  LIBRARY_DATABASE,
  LIBRARY_DATABASE_VERSION,
  WORK_DATABASE_PREFIX,
  WORK_DATABASE_VERSION,
  assertSecureStorage,
  librarySchema,
  openDatabase,
  request,
  transact,
  workSchema,
  type Schema,
  type TransactionOptions,
} from './database';
export {
  JOURNAL_UPDATE_AAD,
  catalogAad,
  copyDestinationAad,
  receiptAad,
  seal,
  sealJson,
  unseal,
  unsealJson,
  versionAad,
  type SealedEnvelope,
} from './envelope';
export { localKey } from './local-key';
export { SIGNER_KEY, signerAad, type SigningPair, type WrappedSignerRecord } from './signing-pair';
export { catalogLayout, journalLayout, type SealedLayout, type SealedRecord } from './sealed-layout';
export { RAW_KEY, WRAPPED_KEY, localKeyAad, type WrappedKeyRecord } from './wrapped-key';
export { checkVersionRecord, VERSION_KINDS, type VersionKind, type VersionRecord } from './version-record';
export {
  ARCHIVE_MAX_BYTES,
  ARCHIVE_MAX_UPDATES,
  ARCHIVE_MAX_VERSIONS,
  checkArchiveData,
  type ArchiveData,
  type ArchiveUpdate,
} from './archive-data';
export { checkReceiptBytes, checkReceiptId } from './receipt';
export { eraseWork, openJournal, workDatabaseName, type Journal, type JournalOpening, type OpenOptions } from './journal';
export { MERGED_STATE_KEY, MERGED_STATE_MAX_BYTES, checkMergedRecord, mergedStateAad, openMergedRecord, type MergedStateRecord } from './merged-state';
export {
  checkCatalogEntry,
  EXAMPLE_IDS,
  type CatalogEntry,
  type ChannelRecord,
  type ExampleId,
  type InitialTitles,
} from './catalog-entry';
// Catalog entries carry the work's details under the model's own rules.
export { checkDetails, type WorkDetails } from '../model';
export { openCatalog, openCatalogIn, type Catalog } from './catalog';
