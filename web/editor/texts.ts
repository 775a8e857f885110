/** The editor's own interface texts, in both languages under the same keys. */
import type { Language } from '../base';

const fr = {
  manuscriptText: 'Texte du manuscrit',
  cardText: 'Texte de la fiche',
  formatNames: { prose: 'Prose', fountain: 'Scénario' },
  focusNames: { all: 'Tout le texte', paragraph: 'Paragraphe', zen: 'Zen' },
  kindWords: { chapter: 'Chapitre', episode: 'Épisode', scene: 'Scène' },
  sceneBreak: '* * *',
  placeInWork: 'Position dans l’ouvrage',
  previousScene: 'Scène précédente',
  nextScene: 'Scène suivante',
  undo: 'Annuler la dernière modification',
  redo: 'Rétablir la modification',
  enterFullscreen: 'Passer en plein écran',
  leaveFullscreen: 'Quitter le plein écran · Échap',
  fullscreenUnavailable: 'Le plein écran n’est pas disponible pour le moment.',
  words: { one: 'mot', other: 'mots' },
  sessionWords: 'Mots de la séance',
  wordTarget: 'Repère de mots',
  openFor: 'Ouverte depuis',
  minutes: ' min',
  work: 'Ouvrage',
  noGoal: '—',
  sessionTitle: 'Votre séance',
  thisSession: 'Cette séance',
  optional: 'facultatif',
  goalInvalid: 'Choisir un entier de 1 à 100 000, ou laisser vide.',
  sessionNote: 'Mots ajoutés moins mots retirés depuis l’ouverture de l’ouvrage.',
  wordsRow: 'Mots',
  scenesRow: 'Scènes',
  showCounter: 'Afficher le compteur',
};

/** The shape every language must give. */
export type EditorTexts = typeof fr;

const en: EditorTexts = {
  manuscriptText: 'Manuscript text',
  cardText: 'Card text',
  formatNames: { prose: 'Prose', fountain: 'Screenplay' },
  focusNames: { all: 'All text', paragraph: 'Paragraph', zen: 'Zen' },
  kindWords: { chapter: 'Chapter', episode: 'Episode', scene: 'Scene' },
  sceneBreak: '* * *',
  placeInWork: 'Place in the work',
  previousScene: 'Previous scene',
  nextScene: 'Next scene',
  undo: 'Undo last change',
  redo: 'Redo change',
  enterFullscreen: 'Enter full screen',
  leaveFullscreen: 'Leave full screen · Esc',
  fullscreenUnavailable: 'Full screen is not available right now.',
  words: { one: 'word', other: 'words' },
  sessionWords: 'Session words',
  wordTarget: 'Word target',
  openFor: 'Open for',
  minutes: ' min',
  work: 'Work',
  noGoal: '—',
  sessionTitle: 'Your session',
  thisSession: 'This session',
  optional: 'optional',
  goalInvalid: 'Choose a whole number from 1 to 100,000, or leave blank.',
  sessionNote: 'Words added minus words removed since opening the work.',
  wordsRow: 'Words',
  scenesRow: 'Scenes',
  showCounter: 'Show counter',
};

/** Every editor text in French and English. */
export const editorTexts: Readonly<Record<Language, EditorTexts>> = { fr, en };
