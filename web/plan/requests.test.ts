import { inLanguage } from '../base';
import { ErrorCode, ModelMessage } from '../model';
import { nameRefusal, type NamedKind } from './requests';

const taken = (title: string) => title === 'Acte I';
const fail = (message: string) => new Error(message);

describe('nameRefusal', () => {
  test.each<[NamedKind, Error, string, boolean, string | null]>([
    ['chapter', fail(ErrorCode.workCapacity), 'Acte II', false, 'Ce changement dépasse la capacité de cet ouvrage. Votre manuscrit n’a pas été modifié.'],
    ['chapter', fail(ModelMessage.uniqueChapterTitle), '   ', false, 'Le chapitre a besoin d’un titre.'],
    ['chapter', fail(ModelMessage.uniqueChapterTitle), ' Acte I ', false, 'Un autre chapitre porte déjà ce titre. Choisissez-en un autre.'],
    ['episode', fail(ModelMessage.uniqueChapterTitle), 'Acte I', false, 'Un autre épisode porte déjà ce titre. Choisissez-en un autre.'],
    ['season', fail(ErrorCode.invalidSeason), 'Acte I', false, 'Une autre saison porte déjà ce titre. Choisissez-en un autre.'],
    ['season', fail(ErrorCode.invalidSeason), 'Saison 251', true, 'Une série compte au plus 250 saisons.'],
    ['season', fail(ErrorCode.invalidSeason), '', true, 'La saison a besoin d’un titre.'],
    ['scene', fail(ModelMessage.chooseSceneTitle), ' ', false, 'La scène a besoin d’un titre.'],
    // Refusals it cannot explain keep the dialog's general text.
    ['chapter', fail(ModelMessage.chapterNotFound), 'Acte II', false, null],
    ['chapter', fail(ModelMessage.uniqueChapterTitle), 'Acte II', false, null],
  ])('%s refused with %s for %j', (kind, error, value, full, expected) => {
    const text = nameRefusal(kind, { taken, full: () => full })(error, value);
    expect(text === null ? null : inLanguage(text, 'fr')).toBe(expected);
  });

  test('the text follows the language it is drawn in', () => {
    const text = nameRefusal('chapter', { taken })(fail(ModelMessage.uniqueChapterTitle), 'Acte I')!;
    expect(inLanguage(text, 'en')).toBe('Another chapter already has this title. Choose a different one.');
  });
});
