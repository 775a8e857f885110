/** How chapter, episode and scene names are shown in the opening and the location bar. */
import { editorTexts } from './texts';
import type { Language } from '../base';

/** What a name names. */
export type LabelKind = 'chapter' | 'episode' | 'scene';

const BARE_NUMBER = /^(?:[0-9]+|[IVXLCDM]+)$/;
const WORD_AND_NUMBER = /^(?:chapitre|chapter|épisode|episode|scène|scene)\s+([0-9]+|[ivxlcdm]+)$/iu;

/**
 * A bare number ("II", "3") or a kind word with a number ("Scene 3") shows as
 * the interface language's word for the kind and the number as written; any
 * other name is shown unchanged.
 */
export function displayLabel(name: string, kind: LabelKind, language: Language): string {
  const word = editorTexts[language].kindWords[kind];
  if (BARE_NUMBER.test(name)) return `${word} ${name}`;
  const match = WORD_AND_NUMBER.exec(name);
  return match ? `${word} ${match[1]}` : name;
}
