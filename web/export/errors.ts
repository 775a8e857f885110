/** Error codes of document export; the page tells the first three apart, the others end as a failure. */
export const DocumentExportCode = {
  limit: 'MIRL_EXPORT_LIMIT',
  characters: 'MIRL_EXPORT_CHARACTERS',
  syntax: 'MIRL_SCREENPLAY_SYNTAX',
  invalidSeries: 'MIRL_INVALID_SERIES',
  language: 'MIRL_EXPORT_LANGUAGE',
  layout: 'MIRL_EXPORT_LAYOUT',
  failed: 'MIRL_EXPORT_FAILED',
} as const;

/** One of the export error codes. */
export type DocumentExportCodeValue = (typeof DocumentExportCode)[keyof typeof DocumentExportCode];

const CODES: ReadonlySet<string> = new Set(Object.values(DocumentExportCode));

/** True when `value` is one of the export error codes. */
export function isExportCode(value: unknown): value is DocumentExportCodeValue {
  return typeof value === 'string' && CODES.has(value);
}

/** Throws the export error whose message is `code`. */
export function exportFail(code: DocumentExportCodeValue): never {
  throw new Error(code);
}
