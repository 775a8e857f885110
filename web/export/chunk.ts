/** Document export, loaded on demand. */
export const exportFormats = ['md', 'docx', 'fountain', 'html'] as const;
