import type { Language } from '../shell/preferences';
import { planTexts } from './texts';

/** What a name names, for the label rule. */
export type LabelKind = 'chapter' | 'episode' | 'scene';

// A bare number is digits or upper-case Roman numerals; after a kind word
// the Roman numerals may be in any case.
const BARE = /^(\d+|[IVXLCDM]+)$/u;
const WORDED = /^(?:chapitre|chapter|épisode|episode|scène|scene)\s+(\d+|[ivxlcdm]+)$/iu;

/**
 * A chapter, episode or scene name as shown: a bare number, or a kind word
 * followed by one, becomes the word for `kind` in `language` and the number
 * as written; any other name is shown unchanged.
 */
export function labelName(name: string, kind: LabelKind, language: Language): string {
  const number = BARE.exec(name)?.[1] ?? WORDED.exec(name)?.[1];
  return number === undefined ? name : `${planTexts(language).kindWords[kind]} ${number}`;
}
