export { Writer } from './writer';
export { SAVE_DELAY_MS } from './save-pipeline';
export { AUTOMATIC_VERSION_MS } from './versions';
export type { EditResult, Initialize, SaveState, VersionPreview, VersionReading, WriterJournal, WriterOptions } from './types';
export { WriterCode, WriterMessage } from './errors';
export { assertSaved, flushSaved, settleSaved, type SavingWriter } from './saved';
export { type ProposedEdit, type ReplacementMatch } from './edits';
export { graphemeBoundaries } from './graphemes';
export { mergeBounded, replayBatches, replayUpdates, yieldToEventLoop } from './replay';
