/** Error codes of document export; the page tells the first three apart. */
export const ExportCode = {
  limit: 'MIRL_EXPORT_LIMIT',
  characters: 'MIRL_EXPORT_CHARACTERS',
  syntax: 'MIRL_SCREENPLAY_SYNTAX',
  invalidSeries: 'MIRL_INVALID_SERIES',
  language: 'MIRL_EXPORT_LANGUAGE',
  layout: 'MIRL_EXPORT_LAYOUT',
  failed: 'MIRL_EXPORT_FAILED',
} as const;

/** One of the export error codes. */
export type ExportCodeValue = (typeof ExportCode)[keyof typeof ExportCode];

const CODES: ReadonlySet<string> = new Set(Object.values(ExportCode));

/** True when `value` is one of the export error codes. */
export function isExportCode(value: unknown): value is ExportCodeValue {
  return typeof value === 'string' && CODES.has(value);
}

/** Throws the export error whose message is `code`. */
export function exportFail(code: ExportCodeValue): never {
  throw new Error(code);
}
