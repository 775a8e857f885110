import type { ImportDraft } from '../model';
import { importKind, titleFromFileName } from './file-name';
import { ImportLimit } from './limits';
import { ImportCode, refuse } from './errors';
import { markdownDraft } from './markdown';

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

/** The bytes as UTF-8 text; invalid sequences fail with the platform's decoding error. */
export function decodeUtf8(bytes: Uint8Array): string {
  return strictUtf8.decode(bytes);
}

/**
 * The draft of a plain text, Markdown or Fountain file. Text files and
 * Fountain files become one chapter holding one scene; Markdown headings
 * give the title, chapters and scenes.
 */
export function textDraft(name: string, text: string): ImportDraft {
  const kind = importKind(name);
  if (kind === null || kind === 'docx') refuse(ImportCode.format);
  if (text.length > ImportLimit.draftCharacters) refuse(ImportCode.size);
  const normalized = (text.charCodeAt(0) === 0xfeff ? text.slice(1) : text).replace(/\r\n?/g, '\n');
  if (normalized.trim() === '' || normalized.includes('\0')) refuse(ImportCode.content);
  const title = titleFromFileName(name);
  if (kind === 'md') return markdownDraft(normalized, title);
  // Fountain is kept as written: the editor's screenplay presentation reads it as it is.
  return { title, chapters: [{ title, scenes: [{ title, text: normalized }] }] };
}
