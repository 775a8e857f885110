import { ImportLimit } from '../limits';
import { ImportCode, refuse } from '../errors';

/** Where one remembered entry's data lies in the archive, as its directory declares it. */
export interface ZipPart {
  readonly name: string;
  readonly dataOffset: number;
  readonly compressedSize: number;
  readonly uncompressedSize: number;
  /** 0 stored, 8 deflate. */
  readonly method: 0 | 8;
  readonly crc32: number;
}

const enum Signature {
  end = 0x06054b50,
  central = 0x02014b50,
  local = 0x04034b50,
}

const enum Size {
  end = 22,
  central = 46,
  local = 30,
  maxComment = 0xffff,
}

// Bits 1 and 2 (deflate options), 3 (data descriptor) and 11 (UTF-8 names).
const ALLOWED_FLAGS = 0x080e;
const DATA_DESCRIPTOR = 0x0008;

// The byte-order mark is kept, so that a name is exactly the one written.
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

function bad(): never {
  return refuse(ImportCode.content);
}

function decodeName(bytes: Uint8Array): string {
  let name: string;
  try {
    name = strictUtf8.decode(bytes);
  } catch {
    return bad();
  }
  if (name === '' || name.includes('\0') || name.includes('\\') || name.startsWith('/')) bad();
  const path = name.endsWith('/') ? name.slice(0, -1) : name;
  for (const component of path.split('/')) {
    if (component === '' || component === '.' || component === '..') bad();
  }
  return name;
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** The offset of the end-of-central-directory record, the one whose comment reaches the end exactly. */
function findEnd(view: DataView): number {
  const length = view.byteLength;
  const lowest = Math.max(0, length - Size.end - Size.maxComment);
  for (let o = length - Size.end; o >= lowest; o--) {
    if (view.getUint32(o, true) === Signature.end && o + Size.end + view.getUint16(o + 20, true) === length) return o;
  }
  return bad();
}

/**
 * Checks a whole ZIP archive from its directory before anything is inflated
 * and answers where the `wanted` entries lie. Refuses, with
 * "MIRL_IMPORT_CONTENT" unless a size limit says "MIRL_IMPORT_SIZE":
 * anything but one end record that ends the file, a directory that does not
 * end exactly where that record starts, more than 2048 entries, encrypted or
 * unknown methods, multi-disk fields, names that are not strict UTF-8 or could
 * climb out of a folder, repeated names, a local header that disagrees with its
 * directory entry, data reaching into the directory, overlapping entries, more
 * than 32 MiB in all or more than 8 MiB for a wanted entry.
 */
export function readZipDirectory(bytes: Uint8Array, wanted: readonly string[]): Map<string, ZipPart> {
  if (bytes.length > ImportLimit.fileBytes) refuse(ImportCode.size);
  if (bytes.length < Size.end) bad();
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const o = findEnd(view);
  const count = view.getUint16(o + 10, true);
  const directorySize = view.getUint32(o + 12, true);
  const directoryOffset = view.getUint32(o + 16, true);
  if (view.getUint16(o + 4, true) !== 0 || view.getUint16(o + 6, true) !== 0) bad();
  if (view.getUint16(o + 8, true) !== count || count > ImportLimit.zipEntries) bad();
  if (directorySize + directoryOffset !== o) bad();

  const names = new Set<string>();
  const spans: [number, number][] = [];
  const found = new Map<string, ZipPart>();
  let total = 0;
  let p = directoryOffset;
  for (let i = 0; i < count; i++) {
    if (p + Size.central > o || view.getUint32(p, true) !== Signature.central) bad();
    const flags = view.getUint16(p + 8, true);
    const method = view.getUint16(p + 10, true);
    const crc = view.getUint32(p + 16, true);
    const compressedSize = view.getUint32(p + 20, true);
    const uncompressedSize = view.getUint32(p + 24, true);
    const nameLength = view.getUint16(p + 28, true);
    const extraLength = view.getUint16(p + 30, true);
    const commentLength = view.getUint16(p + 32, true);
    const localOffset = view.getUint32(p + 42, true);
    const next = p + Size.central + nameLength + extraLength + commentLength;
    if (next > o || (flags & ~ALLOWED_FLAGS) !== 0 || (method !== 0 && method !== 8)) bad();
    if (view.getUint16(p + 34, true) !== 0) bad();
    const nameBytes = bytes.subarray(p + Size.central, p + Size.central + nameLength);
    const name = decodeName(nameBytes);
    if (names.has(name)) bad();
    names.add(name);
    total += uncompressedSize;
    if (total > ImportLimit.zipTotalBytes) refuse(ImportCode.size);

    const l = localOffset;
    if (l + Size.local > directoryOffset || view.getUint32(l, true) !== Signature.local) bad();
    if (view.getUint16(l + 6, true) !== flags || view.getUint16(l + 8, true) !== method) bad();
    const localNameLength = view.getUint16(l + 26, true);
    const localExtraLength = view.getUint16(l + 28, true);
    const dataOffset = l + Size.local + localNameLength + localExtraLength;
    if (dataOffset + compressedSize > directoryOffset) bad();
    if (!sameBytes(bytes.subarray(l + Size.local, l + Size.local + localNameLength), nameBytes)) bad();
    if (
      (flags & DATA_DESCRIPTOR) === 0 &&
      (view.getUint32(l + 14, true) !== crc ||
        view.getUint32(l + 18, true) !== compressedSize ||
        view.getUint32(l + 22, true) !== uncompressedSize)
    ) {
      bad();
    }
    spans.push([l, dataOffset + compressedSize]);
    if (wanted.includes(name)) {
      if (uncompressedSize > ImportLimit.partBytes) refuse(ImportCode.size);
      found.set(name, { name, dataOffset, compressedSize, uncompressedSize, method: method as 0 | 8, crc32: crc });
    }
    p = next;
  }
  if (p !== o) bad();
  spans.sort((a, b) => a[0] - b[0]);
  for (let i = 1; i < spans.length; i++) if (spans[i][0] < spans[i - 1][1]) bad();
  return found;
}
