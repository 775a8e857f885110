import { ImportLimit } from '../limits';
import { ImportCode, type ImportCodeValue } from '../errors';
import { readWordParts, type WordParts } from './word-parts';

/** The import worker's one reply: the parts' texts, or an error code. */
export type WordPartsReply = { parts: WordParts } | { error: ImportCodeValue };

const CODES: readonly string[] = Object.values(ImportCode);
const PART_KEYS = ['document', 'numbering', 'styles'];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype;
}

function hasKeys(value: Record<string, unknown>, keys: readonly string[]): boolean {
  const own = Object.keys(value).sort();
  return own.length === keys.length && own.every((k, i) => k === keys[i]);
}

/** The worker's answer to one request {bytes}: never throws. */
export async function answerWordRequest(request: unknown): Promise<WordPartsReply> {
  if (!isRecord(request) || !hasKeys(request, ['bytes'])) return { error: ImportCode.content };
  const raw = request.bytes;
  const bytes = raw instanceof Uint8Array ? raw : raw instanceof ArrayBuffer ? new Uint8Array(raw) : null;
  if (bytes === null) return { error: ImportCode.content };
  try {
    return { parts: await readWordParts(bytes) };
  } catch (e) {
    const message = e instanceof Error ? e.message : '';
    return { error: CODES.includes(message) ? (message as ImportCodeValue) : ImportCode.content };
  }
}

/**
 * Checks a reply as the page receives it. Only "MIRL_IMPORT_SIZE" and
 * "MIRL_IMPORT_BROWSER" pass through; every other error and any reply that is
 * not exactly one of the two forms is "MIRL_IMPORT_CONTENT".
 */
export function checkWordReply(reply: unknown): WordParts {
  if (isRecord(reply) && hasKeys(reply, ['error'])) {
    const code = reply.error;
    throw new Error(code === ImportCode.size || code === ImportCode.browser ? code : ImportCode.content);
  }
  if (!isRecord(reply) || !hasKeys(reply, ['parts']) || !isRecord(reply.parts) || !hasKeys(reply.parts, PART_KEYS)) {
    throw new Error(ImportCode.content);
  }
  const parts = reply.parts;
  for (const key of PART_KEYS) {
    const text = parts[key];
    if (typeof text !== 'string' || text.length > ImportLimit.partCharacters) throw new Error(ImportCode.content);
  }
  return { document: parts.document as string, styles: parts.styles as string, numbering: parts.numbering as string };
}
