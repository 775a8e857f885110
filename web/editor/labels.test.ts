import { displayLabel, type LabelKind } from './labels';
import type { Language } from '../base';

describe('displayLabel', () => {
  const cases: [string, LabelKind, Language, string][] = [
    ['II', 'chapter', 'fr', 'Chapitre II'],
    ['II', 'chapter', 'en', 'Chapter II'],
    ['12', 'episode', 'fr', 'Épisode 12'],
    ['Scene 3', 'scene', 'fr', 'Scène 3'],
    ['SCÈNE 3', 'scene', 'en', 'Scene 3'],
    ['chapitre iv', 'chapter', 'en', 'Chapter iv'],
    ['Episode\u00a0XI', 'episode', 'fr', 'Épisode XI'],
    ['Chapter 2', 'scene', 'fr', 'Scène 2'],
    ['ii', 'chapter', 'fr', 'ii'],
    ['Chapitre', 'chapter', 'fr', 'Chapitre'],
    ['Chapitre 2b', 'chapter', 'en', 'Chapitre 2b'],
    ['Le retour', 'chapter', 'en', 'Le retour'],
    [' 3', 'scene', 'fr', ' 3'],
  ];
  it.each(cases)('%s as %s in %s', (name, kind, language, shown) => {
    expect(displayLabel(name, kind, language)).toBe(shown);
  });
});
