export type {
  CapacityCounts,
  DraftChapter,
  DraftScene,
  ImportDraft,
  Manuscript,
  ManuscriptChapter,
  ManuscriptScene,
  Outline,
  OutlineScene,
  ReferenceKind,
  ReferenceView,
  SceneView,
  Season,
  SeasonGroup,
  Series,
  SeriesKind,
  Snapshot,
  SnapshotReference,
  SnapshotScene,
  StructureKind,
  WorkDetails,
  WorkView,
} from './types';
export {
  chapterTitleKey,
  contributionsMap,
  DEFAULT_SCENE_TITLE,
  episodeSeasonKey,
  FORMAT_VERSION,
  KeyPrefix,
  Limit,
  NewWorkTitles,
  Origin,
  POSITION_STEP,
  publicationMap,
  ReferenceKey,
  referencesMap,
  SceneKey,
  seasonRankKey,
  seasonTitleKey,
  TopLevel,
  WorkKey,
  workMap,
} from './layout';
export type { OriginName } from './layout';
export { ErrorCode, ModelMessage } from './errors';
export { cutUnits, isClean, isCleanTitle, isValidTitle } from './text';
// The work's ids follow the app-wide rules; re-exported so model users need one import.
export { isUuid, newUuid } from '../base';
export { CHAPTER_ID_PREFIX } from './ids';
export {
  chapterDisplayTitle,
  chapterLabel,
  nextPosition,
  readWorkView,
  REFERENCE_KINDS,
  SEASON_SEPARATOR,
  workIdentity,
} from './read';
export { checkDetails } from './details';
export { CAPACITY_MESSAGES, capacityMessage, checkCapacity, workCounts } from './capacity';
export type { CapacityContext } from './capacity';
export { groupBySeason } from './groups';
export { chapterLabels } from './labels';
export { initializeFromDraft, initializeWork } from './create';
export {
  addChapter,
  addScene,
  renameChapter,
  renameScene,
  renameWork,
  setDetails,
  setSceneTrashed,
  startScene,
} from './structure';
export { moveChapter, moveScene, moveSeason } from './moves';
export { addSeason, renameSeason, setEpisodeSeason, setSeriesKind, stepSeason, writeSeries } from './series';
export { createReference, renameReference, setReferenceArchived } from './references';
export { applyOutline, toOutline } from './outline';
export { applySnapshot, toSnapshot } from './snapshot';
export { appendDraft } from './draft';
export { checkManuscript, toManuscript } from './manuscript';
export { escapeMarkdownText, MARKDOWN_MARKER, toMarkdown } from './markdown';
export { countWords } from './words';
