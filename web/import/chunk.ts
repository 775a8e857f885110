/** Manuscript import, loaded on demand. */
export const importExtensions = ['.txt', '.md', '.fountain', '.docx'] as const;
