/** Everything the Writer needs from the work model, in one place. */
export {
  appendDraft,
  applyOutline,
  applySnapshot,
  checkCapacity,
  countWords,
  readWorkView,
  toManuscript,
  toMarkdown,
  toOutline,
  toSnapshot,
  type ImportDraft,
  type Manuscript,
  type Outline,
  type Snapshot,
  type WorkView,
} from '../model';
