// Node side of the reader figures: the largest archive, written to a file for the reader to open.
import { largestArchive, type ArchiveShape } from '../pages/records-page';

/** Writes the archive of `shape` with `write` and answers its code, size and counts. */
export async function makeLargestArchive(shape: ArchiveShape, write: (bytes: Uint8Array) => void) {
  const archive = await largestArchive(shape);
  write(archive.bytes);
  return { code: archive.code, bytes: archive.bytes.length, updates: archive.updates, characters: archive.characters };
}
