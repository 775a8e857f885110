import { cutUnits } from '../model';
import { FALLBACK_TITLE, ImportLimit } from './limits';

/** How a file is read, decided by its name. */
export type ImportKind = 'txt' | 'md' | 'fountain' | 'docx';

const EXTENSION = /\.(txt|md|fountain|docx)$/i;

/** The kind of a file name ending in ".txt", ".md", ".fountain" or ".docx" (any letter case), or null. */
export function importKind(name: string): ImportKind | null {
  const match = EXTENSION.exec(name);
  return match ? (match[1].toLowerCase() as ImportKind) : null;
}

/**
 * A draft title from a file name: its last path component without the
 * extension, trimmed and cut to 160 units, or "Manuscript" when nothing is left.
 */
export function titleFromFileName(name: string): string {
  const base = name.slice(name.lastIndexOf('/') + 1).replace(EXTENSION, '');
  return cutTitle(base) || FALLBACK_TITLE;
}

/** A title trimmed and cut to 160 units, never splitting a surrogate pair. */
export function cutTitle(text: string): string {
  return cutUnits(text.trim(), ImportLimit.title).trimEnd();
}
