/** The references panel's interface texts, in both languages under the same keys. */
import type { Language } from '../base';

const fr = {
  activeCards: 'Fiches actives',
  archivedCards: 'Fiches archivées',
  cardUnchanged: 'Fiche non modifiée : vérifiez son titre et la limite de 500 fiches.',
  noArchived: 'Aucune fiche archivée.',
  noActive: 'Aucune fiche active. Ajoutez un personnage, un lieu ou une note.',
  limitReached: 'La limite de 500 fiches est atteinte, fiches archivées comprises.',
  chooseCard: 'Choisir une fiche',
  kindNames: { character: 'Personnage', place: 'Lieu', note: 'Note' },
  cardTitle: 'Titre de la fiche',
  rename: 'Renommer',
  cardText: 'Texte de la fiche',
  writeInCard: 'Écrire dans la fiche',
  archive: 'Archiver la fiche',
  restore: 'Restaurer',
  chooseAbove: 'Choisissez une fiche ci-dessus pour la lire ou la modifier.',
  newCard: 'Nouvelle fiche',
  cardType: 'Type de fiche',
  createCard: 'Créer la fiche',
  exportCards: 'Exporter les fiches',
  exportNote:
    'Cette copie contient le texte de toutes les fiches, y compris les fiches archivées. Elle n’est pas chiffrée.',
  saveCards: 'Enregistrer les fiches (.json)',
  exportFailed: 'Export indisponible. Les fiches restent dans l’ouvrage.',
};

/** The shape every language must give. */
export type ReferenceTexts = typeof fr;

const en: ReferenceTexts = {
  activeCards: 'Active cards',
  archivedCards: 'Archived cards',
  cardUnchanged: 'Card unchanged: check its title and the limit of 500 cards.',
  noArchived: 'No archived cards.',
  noActive: 'No active cards. Add a character, a place or a note.',
  limitReached: 'The limit of 500 cards has been reached, including archived cards.',
  chooseCard: 'Choose a card',
  kindNames: { character: 'Character', place: 'Place', note: 'Note' },
  cardTitle: 'Card title',
  rename: 'Rename',
  cardText: 'Card text',
  writeInCard: 'Write in the card',
  archive: 'Archive card',
  restore: 'Restore',
  chooseAbove: 'Choose a card above to read or edit it.',
  newCard: 'New card',
  cardType: 'Card type',
  createCard: 'Create card',
  exportCards: 'Export cards',
  exportNote: 'This copy contains the text of all cards, including archived cards. It is not encrypted.',
  saveCards: 'Save cards (.json)',
  exportFailed: 'Export unavailable. The cards remain in the work.',
};

/** Both languages, for tests that compare their keys. */
export const REFERENCE_TEXTS: Readonly<Record<Language, ReferenceTexts>> = { fr, en };

/** The references texts of a language. */
export function referenceTexts(language: Language): ReferenceTexts {
  return REFERENCE_TEXTS[language];
}
