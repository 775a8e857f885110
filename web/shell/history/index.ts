export {
  HistoryPanel,
  type ComparisonInput,
  type ContributionsInput,
  type HistoryPanelProps,
  type HistoryWriter,
} from './history-panel';
export { HISTORY_TEXTS, type HistoryTexts } from './texts';
export { TEXT_PAGE_SIZE, VERSIONS_PER_PAGE } from './reading';
