// The lowest layer: names and helpers every folder may use. It imports nothing of the app.
export { LANGUAGES, type Language } from './language';
export { countForm, inLanguage, type CountForms, type LocalText } from './local-text';
export { FOCUS_MODES, MEASURES, WRITING_FORMATS, type FocusMode, type Measure, type WritingFormat } from './presentation';
export { base64UrlLength, fromBase64Url, isBase64Url, plainBytes, toBase64, toBase64Url, toHex } from './bytes';
export { sha256Hex } from './digest';
export { isRecordId, isUuid, isUuidV4, newUuid } from './ids';
export { isHighSurrogate, isWellFormed } from './text';
export { hasOnlyKeys, isHex64, isPlainObject, isTime } from './checks';
export { useChanges, type ChangeSource } from './use-changes';
export { classifyBlock, classifyText, type FountainKind } from './fountain';
