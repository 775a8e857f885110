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

/** Error codes of the import; the interface tells them apart. */
export const ImportCode = {
  /** A limit was passed. */
  size: 'MIRL_IMPORT_SIZE',
  /** Damaged, malformed or empty input. */
  content: 'MIRL_IMPORT_CONTENT',
  /** The file's extension is not one the import reads. */
  format: 'MIRL_IMPORT_FORMAT',
  /** Word content that cannot be rendered faithfully as plain text. */
  unsupported: 'MIRL_IMPORT_UNSUPPORTED',
  /** The platform cannot decompress raw deflate. */
  browser: 'MIRL_IMPORT_BROWSER',
} as const;

/** One of the import's error codes. */
export type ImportCodeValue = (typeof ImportCode)[keyof typeof ImportCode];

/** The title of a draft whose file name gives none. */
export const FALLBACK_TITLE = 'Manuscript';

/** Throws the import error whose message is `code`. */
export function refuse(code: ImportCodeValue): never {
  throw new Error(code);
}
