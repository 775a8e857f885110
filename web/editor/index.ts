export { editorTexts, type EditorTexts } from './texts';
export { classifyBlock, classifyText, type FountainKind } from '../base';
export { fountainLineClass } from './fountain';
export { classifyDocument, fountainDecoration, fountainField } from './fountain-decoration';
export { focusDecoration, focusDecorations } from './focus-decoration';
export { runningWordCount, wordsAround } from './word-count';
export { editorExtensions, setContentAttributes, setFocusMode, setTypography, setWritingFormat, type EditorSetup } from './extensions';
export { COVERS_WRITING, keepClearOfChrome, uncoveredSpan, useWritingClearance } from './clearance';
export { frenchSpacing, NARROW_NBSP, spacingEdit, type SpacingEdit } from './french-spacing';
export { presenceHandlers } from './presence';
export { boundText, liveCount, redoEditor, revealRange, undoEditor } from './commands';
export { ManuscriptEditor, type ManuscriptEditorProps } from './editor';
export { ManuscriptPage, textLanguage, type ManuscriptPageProps } from './manuscript-page';
export { ManuscriptOpening } from './opening';
export { displayLabel, type LabelKind } from './labels';
export { firstSceneOfWork, openingParts, sceneNeighbours, scenesInOrder, type OpeningParts } from './scene-order';
export { LocationBar, type LocationBarProps } from './location-bar';
export { UndoRedo, type UndoRedoProps } from './undo-redo';
export {
  installFullscreenKeys,
  isFullscreen,
  isNativeFullscreen,
  NATIVE_FULLSCREEN_EVENT,
  nativeFullscreenCommand,
  onFullscreenChange,
  toggleFullscreen,
} from './fullscreen';
export { FullscreenButton, type FullscreenButtonProps } from './fullscreen-button';
export { pageMetrics, type PageMetrics } from './page-width';
export { usePageMetrics } from './use-page-metrics';
export {
  counterText,
  elapsedMinutes,
  formatSigned,
  isValidGoal,
  numberFormat,
  workWordCount,
  type LiveCount,
  type SessionState,
} from './session';
export { useMinuteClock, useSession, type SessionControl } from './use-session';
export { SessionCounter, type SessionViewProps } from './session-counter';
export { SessionPanel } from './session-panel';
