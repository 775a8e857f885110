/** The comparison's texts, in both languages under the same keys. */

const fr = {
  compare: 'Comparer au texte actuel',
  cancel: 'Annuler',
  comparing: 'Comparaison…',
  unavailable: 'Comparaison indisponible. La version reste lisible.',
  stale: 'Le texte a changé. Relancez la comparaison.',
  note: 'Comparaison avec le texte actuel, sans le modifier ni attribuer les changements à une personne.',
  coarse: 'Écarts importants : comparaison globale, sans détail mot à mot.',
  noChanges: 'Aucun changement.',
  removed: 'Retiré',
  added: 'Ajouté',
  box: 'Comparaison de la scène',
  comparisonPages: 'Pages de la comparaison',
  previousPage: 'Page précédente',
  nextPage: 'Page suivante',
  textBox: 'Texte de ce moment',
  emptyScene: 'Scène vide',
  textPages: 'Pages du texte',
};

const en: typeof fr = {
  compare: 'Compare with current text',
  cancel: 'Cancel',
  comparing: 'Comparing…',
  unavailable: 'Comparison unavailable. The version remains readable.',
  stale: 'Text has changed. Run the comparison again.',
  note: 'Compare with current text, without changing it or attributing changes to anyone.',
  coarse: 'Large differences: overall comparison, without word-by-word detail.',
  noChanges: 'No changes.',
  removed: 'Removed',
  added: 'Added',
  box: 'Scene comparison',
  comparisonPages: 'Comparison pages',
  previousPage: 'Previous page',
  nextPage: 'Next page',
  textBox: 'Text from this moment',
  emptyScene: 'Empty scene',
  textPages: 'Text pages',
};

/** The texts of the comparison and text pages views by interface language. */
export const COMPARE_TEXTS = { fr, en } as const;

/** One language's texts of the comparison views. */
export type CompareTexts = typeof fr;
