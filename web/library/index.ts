export { Library } from './library';
export { LibraryCode, LibraryMessage } from './errors';
export type { CatalogOpener, DetailsInput, Eraser, InitialWork, JournalFactory, LibraryOptions } from './options';
export { buildSeparateCopy, FORK_SUFFIX, proposedForkTitle } from './separate-copy';
export { checkRelayEndpoint, chooseRelayEndpoint, nativeRelayEndpoint, type RelaySetting } from './relay';
export { NEW_WORK_MAX_BYTES } from './encoding';
export { loadExampleText, NOVELLA_EXAMPLE, SCREENPLAY_EXAMPLE, type BundledExample, type ExampleKind } from './examples/load';
export { checkNovellaEdition, novellaDraft, screenplayDraft } from './examples/drafts';
