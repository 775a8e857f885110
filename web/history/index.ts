export { HistoryPanel } from './history-panel';
export type { ComparisonInput, ContributionsInput, HistoryPanelProps, HistoryWriter } from './types';
export { HISTORY_TEXTS, type HistoryTexts } from './texts';
export { VERSIONS_PER_PAGE } from './reading';
