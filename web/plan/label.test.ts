import { labelName } from './label';

describe('labelName', () => {
  test.each([
    ['II', 'chapter', 'fr', 'Chapitre II'],
    ['II', 'chapter', 'en', 'Chapter II'],
    ['12', 'episode', 'fr', 'Épisode 12'],
    ['Scene 3', 'scene', 'fr', 'Scène 3'],
    ['chapitre iv', 'episode', 'en', 'Episode iv'],
    ['ÉPISODE\t7', 'chapter', 'fr', 'Chapitre 7'],
    ['iv', 'chapter', 'fr', 'iv'],
    ['Chapitre', 'chapter', 'fr', 'Chapitre'],
    ['Chapitre I bis', 'chapter', 'en', 'Chapitre I bis'],
    ['Le retour', 'scene', 'en', 'Le retour'],
    ['Act 2', 'chapter', 'fr', 'Act 2'],
  ] as const)('%j as %s in %s → %j', (name, kind, language, shown) => {
    expect(labelName(name, kind, language)).toBe(shown);
  });
});
