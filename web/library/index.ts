export {
  Library,
  settleWriter,
  type CatalogOpener,
  type DetailsInput,
  type Eraser,
  type InitialWork,
  type JournalFactory,
  type LibraryOptions,
  type SyncState,
} from './library';
export { buildSeparateCopy, FORK_SUFFIX, proposedForkTitle } from './fork';
export { checkRelayEndpoint, chooseRelayEndpoint, nativeRelayEndpoint, type RelaySetting } from './relay';
export { fromBase64Url, NEW_WORK_MAX_BYTES, toBase64Url } from './encoding';
export { loadExampleText, NOVELLA_EXAMPLE, SCREENPLAY_EXAMPLE, type BundledExample, type ExampleKind } from './examples/load';
export { checkNovellaEdition, novellaDraft, screenplayDraft } from './examples/drafts';
