/** What a saved file may be called and hold, checked the same way by the page and the host. */

/** Largest file the native transfer carries, in bytes. */
export const MAX_EXPORT_BYTES = 134_217_728;

/** File bytes per "append"; in Base64 a full chunk stays under the host's body limit. */
export const EXPORT_CHUNK_BYTES = 262_144;

/** Extensions a saved file may end with, compared case-sensitively. */
export const EXPORT_EXTENSIONS = [
  '.mirl',
  '.mirlworkshop',
  '.mirlgen',
  '.mirlreceipt',
  '.md',
  '.docx',
  '.fountain',
  '.html',
  '.json',
  '.txt',
] as const;

const MAX_NAME_BYTES = 160;
// Unicode white space, which unlike `\s` takes in U+0085 and leaves out U+FEFF, as the host reads it.
const EDGE_SPACE = /^\p{White_Space}|\p{White_Space}$/u;
const FORBIDDEN = /[<>:\/\\|?*"\u0000-\u001f\u007f-\u009f]/;
// With the `u` flag only unpaired surrogates match: they have no UTF-8 form.
const LONE_SURROGATE = /[\ud800-\udfff]/u;
const MEDIA_TYPE = /^[\x20-\x7e]{1,100}$/;

/** True when `name` may be proposed for a saved file. */
export function isExportFileName(name: string): boolean {
  if (typeof name !== 'string' || name.length === 0 || LONE_SURROGATE.test(name)) return false;
  if (new TextEncoder().encode(name).length > MAX_NAME_BYTES) return false;
  if (name === '.' || name.includes('..') || name.endsWith('.') || name.endsWith(' ')) return false;
  if (EDGE_SPACE.test(name) || FORBIDDEN.test(name)) return false;
  // A bare extension would be a hidden file with no name.
  return EXPORT_EXTENSIONS.some((ext) => name.length > ext.length && name.endsWith(ext));
}

/** True for 1 to 100 printable ASCII characters. */
export function isExportMediaType(mediaType: string): boolean {
  return typeof mediaType === 'string' && MEDIA_TYPE.test(mediaType);
}

/** True for a byte count the native transfer carries. */
export function isExportSize(bytes: number): boolean {
  return Number.isSafeInteger(bytes) && bytes >= 1 && bytes <= MAX_EXPORT_BYTES;
}
