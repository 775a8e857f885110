export { ReferencesPanel } from './references-panel';
export type { CardEditorProps } from './references-panel';
export { REFERENCES_FILE, referencesJson } from './export';
export { applyFocusIntent } from './focus-intent';
export type { FocusIntent } from './focus-intent';
export { REFERENCE_TEXTS, referenceTexts } from './texts';
export type { ReferenceTexts } from './texts';
