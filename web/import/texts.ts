/** The import control's interface texts, in both languages under the same keys. */
import type { Language } from '../base';

const fr = {
  addButton: 'Ajouter un texte…',
  newButton: 'Importer un ouvrage…',
  chooseFile: 'Choisir un fichier texte, Markdown, Fountain ou Word',
  reading: 'Lecture du manuscrit…',
  unsupported:
    'Ce document Word contient des éléments non pris en charge : images, tableaux, notes, champs, listes automatiques, texte masqué ou modifications suivies. Aucun texte n’a été ajouté. Préparez une copie texte dans Word pour les conserver explicitement.',
  unreadable:
    'Ce fichier ne peut pas être ajouté. Choisissez un fichier texte, Markdown, Fountain ou Word non protégé, de moins de 8 Mo. Un document trop long, endommagé ou complexe peut être refusé.',
  wordNote:
    'Seuls le texte du corps et les titres sont repris. Mise en page, styles visuels et destinations des liens ne sont pas conservés ; en-têtes et pieds de page sont exclus.',
  addExplanation: 'Ces chapitres et scènes seront ajoutés à cet ouvrage. Le texte actuel sera conservé. Aucun fichier n’est envoyé.',
  newExplanation: 'Un nouvel ouvrage sera créé. Vos autres textes restent inchangés. Aucun fichier n’est envoyé.',
  cancel: 'Annuler',
  addConfirm: 'Ajouter à l’ouvrage',
  newConfirm: 'Ouvrir ce nouvel ouvrage',
  saving: 'Enregistrement…',
  notSaved: 'Le texte importé est ouvert mais pas encore enregistré. Réessayez l’enregistrement ou exportez-le avant de fermer.',
  notConfirmed: 'Import non confirmé. Consultez le plan et l’état d’enregistrement avant de réessayer.',
  outline: 'Plan',
  excerpt: 'Extrait',
};

/** The shape every language must give. */
export type ImportTexts = typeof fr;

const en: ImportTexts = {
  addButton: 'Add text…',
  newButton: 'Import a work…',
  chooseFile: 'Choose a text, Markdown, Fountain or Word file',
  reading: 'Reading the manuscript…',
  unsupported:
    'This Word document contains unsupported content: images, tables, notes, fields, automatic lists, hidden text or tracked changes. No text was added. Prepare a text copy in Word to preserve these explicitly.',
  unreadable:
    'This file cannot be added. Choose a text, Markdown, Fountain or unprotected Word file under 8 MB. Overly long, damaged or complex documents may be refused.',
  wordNote:
    'Only body text and headings are imported. Page layout, visual styles and link destinations are not preserved; headers and footers are excluded.',
  addExplanation: 'These chapters and scenes will be added to this work. Current text will be kept. No file is uploaded.',
  newExplanation: 'A new work will be created. Your other texts remain unchanged. No file is sent.',
  cancel: 'Cancel',
  addConfirm: 'Add to work',
  newConfirm: 'Open this new work',
  saving: 'Saving…',
  notSaved: 'Imported text is open but not saved yet. Retry saving or export it before closing.',
  notConfirmed: 'Import not confirmed. Check the outline and save state before retrying.',
  outline: 'Outline',
  excerpt: 'Excerpt',
};

/** The texts of the import control in `language`. */
export function importTexts(language: Language): ImportTexts {
  return language === 'en' ? en : fr;
}
