export {
  AUTOMATIC_VERSION_MS,
  SAVE_DELAY_MS,
  Writer,
  type EditResult,
  type Initialize,
  type SaveState,
  type VersionPreview,
  type VersionReading,
  type WriterJournal,
} from './writer';
export { type ProposedEdit, type ReplacementMatch } from './edits';
export { graphemeBoundaries } from './graphemes';
export { mergeBounded, replayBatches, replayUpdates, yieldToEventLoop } from './replay';
