/** Limits of a manuscript import, in bytes where they measure files and in UTF-16 units where they measure text. */
export const ImportLimit = {
  fileBytes: 8_388_608,
  zipEntries: 2048,
  zipTotalBytes: 33_554_432,
  partBytes: 8_388_608,
  partCharacters: 8_388_608,
  wordParagraphs: 100_000,
  wordStyles: 4096,
  styleDepth: 32,
  draftCharacters: 2_000_000,
  draftChapters: 1000,
  draftScenes: 5000,
  title: 160,
  workerMilliseconds: 30_000,
} as const;

/** The title of a draft whose file name gives none. */
export const FALLBACK_TITLE = 'Manuscript';
