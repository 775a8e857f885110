import { crc32 } from './crc32';
import { inflateRaw } from './inflate';
import { ImportCode, refuse } from '../errors';
import { readZipDirectory, type ZipPart } from './zip';

/** The XML texts of a Word file the import reads; an absent styles or numbering part is empty. */
export interface WordParts {
  document: string;
  styles: string;
  numbering: string;
}

/** Names of the parts inside the archive. */
export const WordPartName = {
  document: 'word/document.xml',
  styles: 'word/styles.xml',
  numbering: 'word/numbering.xml',
} as const;

const WANTED = [WordPartName.document, WordPartName.styles, WordPartName.numbering];
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

async function extract(bytes: Uint8Array, part: ZipPart | undefined): Promise<string> {
  if (!part) return '';
  const data = bytes.subarray(part.dataOffset, part.dataOffset + part.compressedSize);
  let raw: Uint8Array;
  if (part.method === 0) {
    if (data.length !== part.uncompressedSize) refuse(ImportCode.content);
    raw = data;
  } else {
    raw = await inflateRaw(data, part.uncompressedSize);
  }
  if (crc32(raw) !== part.crc32) refuse(ImportCode.content);
  try {
    return strictUtf8.decode(raw);
  } catch {
    return refuse(ImportCode.content);
  }
}

/**
 * Reads the document, styles and numbering parts of a Word file after the
 * whole archive's structure has been checked; each part is inflated only up
 * to its declared size and must match its CRC-32.
 */
export async function readWordParts(bytes: Uint8Array): Promise<WordParts> {
  const parts = readZipDirectory(bytes, WANTED);
  const document = parts.get(WordPartName.document);
  if (!document) refuse(ImportCode.content);
  return {
    document: await extract(bytes, document),
    styles: await extract(bytes, parts.get(WordPartName.styles)),
    numbering: await extract(bytes, parts.get(WordPartName.numbering)),
  };
}
