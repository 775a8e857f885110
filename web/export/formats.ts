/** The saved form of each export: extension and media type. */
export const ExportFormat = {
  markdown: { extension: 'md', mediaType: 'text/markdown;charset=utf-8' },
  docx: {
    extension: 'docx',
    mediaType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  },
  fountain: { extension: 'fountain', mediaType: 'text/plain;charset=utf-8' },
  screenplay: { extension: 'html', mediaType: 'text/html;charset=utf-8' },
} as const;

/** A key of `ExportFormat`. */
export type ExportFormatName = keyof typeof ExportFormat;
