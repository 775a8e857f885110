/** The export panel's and the reading copy's texts, in both languages under the same keys. */
import { DocumentExportCode } from './errors';
import type { ExportLanguage } from './types';

const fr = {
  formatGroup: 'Format du fichier',
  formatWarning:
    'Un document de lecture, sans versions, scènes à la corbeille ni apports. Ce fichier n’est pas protégé par un code.',
  layoutGroup: 'Présentation Word',
  review: 'Relecture',
  reviewDescription: 'Pages aérées pour annoter.',
  reading: 'Lecture',
  readingDescription: 'Mise en page proche d’un livre.',
  markdown: 'Markdown (.md)',
  docx: 'Word (.docx)',
  fountain: 'Fountain (.fountain)',
  preparing: 'Préparation…',
  ready: 'Votre copie de lecture est prête.',
  tooLarge: 'Ce document est trop volumineux pour ce format. Choisissez Markdown pour exporter votre texte.',
  characters:
    'Un caractère incompatible avec ce format empêche l’export. Aucun caractère supprimé ; utilisez Markdown pour conserver le texte.',
  failed: 'Export non créé. Le manuscrit reste disponible ; réessayez ou utilisez Markdown.',
  readScreenplay: 'Lire le scénario',
  readingNote: 'Copie de lecture au moment de l’ouverture. Le manuscrit reste inchangé.',
  printable: 'Copie imprimable (.html)',
  close: 'Fermer',
  screenplaySyntax:
    'Lecture non préparée : vérifiez les notes fermées, la page de titre et les dialogues simultanés. Le texte reste intact.',
  screenplayLimit:
    'Scénario trop volumineux ou élément trop long pour une page. Utilisez l’export Fountain ; le texte reste intact.',
};

type ExportTexts = typeof fr;

const en: ExportTexts = {
  formatGroup: 'File format',
  formatWarning: 'A reading document, without versions, trashed scenes or contributions. This file is not protected by a code.',
  layoutGroup: 'Word layout',
  review: 'Review',
  reviewDescription: 'Airy pages for annotations.',
  reading: 'Reading',
  readingDescription: 'A layout close to a book.',
  markdown: 'Markdown (.md)',
  docx: 'Word (.docx)',
  fountain: 'Fountain (.fountain)',
  preparing: 'Preparing…',
  ready: 'Your reading copy is ready.',
  tooLarge: 'This document is too large for this format. Choose Markdown to export your text.',
  characters: 'A character incompatible with this format prevents export. No characters removed; use Markdown to preserve the text.',
  failed: 'Export not created. Your manuscript remains available; retry or use Markdown.',
  readScreenplay: 'Read screenplay',
  readingNote: 'Reading copy at the time of opening. Your manuscript is unchanged.',
  printable: 'Printable copy (.html)',
  close: 'Close',
  screenplaySyntax: 'Reading copy not prepared: check closed notes, title page and simultaneous dialogue. Your text is unchanged.',
  screenplayLimit: 'Screenplay too large or an element is too long for one page. Use Fountain export; your text is unchanged.',
};

const TEXTS: Readonly<Record<ExportLanguage, ExportTexts>> = { fr, en };

/** The export texts of `language`. */
export function exportTexts(language: ExportLanguage): ExportTexts {
  return TEXTS[language];
}

const codeOf = (error: unknown) => (error instanceof Error ? error.message : '');

/** The message the export panel shows for a failed export. */
export function exportFailureMessage(error: unknown, language: ExportLanguage): string {
  const t = TEXTS[language];
  const code = codeOf(error);
  if (code === DocumentExportCode.limit) return t.tooLarge;
  if (code === DocumentExportCode.characters) return t.characters;
  return t.failed;
}

/** The message the reading copy shows when it could not be prepared or saved. */
export function readingFailureMessage(error: unknown, language: ExportLanguage): string {
  const t = TEXTS[language];
  const code = codeOf(error);
  if (code === DocumentExportCode.syntax) return t.screenplaySyntax;
  if (code === DocumentExportCode.limit) return t.screenplayLimit;
  if (code === DocumentExportCode.characters) return t.characters;
  return t.failed;
}

/** True for the rejection of a cancelled export or save. */
export function isCancelled(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}
