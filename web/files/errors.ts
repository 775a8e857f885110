/** Error codes of file saving, compared exactly by the callers. */
export const ExportCode = {
  host: 'MIRL_EXPORT_HOST',
  limit: 'MIRL_EXPORT_LIMIT',
  busy: 'MIRL_EXPORT_BUSY',
  receipt: 'MIRL_EXPORT_RECEIPT',
} as const;

/** One of the file saving codes. */
export type ExportCodeValue = (typeof ExportCode)[keyof typeof ExportCode];
