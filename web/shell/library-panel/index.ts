export { LibraryPanel } from './library-panel';
export { LIBRARY_PANEL_TEXTS, type LibraryPanelTexts } from './texts';
export { WorkDetailsSection } from './work-details-section';
