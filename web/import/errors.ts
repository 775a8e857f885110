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

/** Throws the import error whose message is `code`. */
export function refuse(code: ImportCodeValue): never {
  throw new Error(code);
}
