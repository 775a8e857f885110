import type { ExportLanguage, WordLayout } from '../types';

/** Page and type values of one Word layout: lengths in twentieths of a point, sizes in half-points. */
export interface WordLayoutValues {
  pageWidth: number;
  pageHeight: number;
  marginTopBottom: number;
  marginLeftRight: number;
  bodySize: number;
  lineSpacing: number;
  firstLineIndent: number;
  heading1Size: number;
  heading2Size: number;
  /** The document language written in the styles. */
  language: 'fr-FR' | 'en-US';
}

/**
 * The values of `layout` for the interface language: review pages are A4 in
 * French and Letter in English, reading pages A5 in both.
 */
export function wordLayoutValues(layout: WordLayout, language: ExportLanguage): WordLayoutValues {
  const lang = language === 'fr' ? 'fr-FR' : 'en-US';
  if (layout === 'reading') {
    return {
      pageWidth: 8391,
      pageHeight: 11906,
      marginTopBottom: 1134,
      marginLeftRight: 1020,
      bodySize: 22,
      lineSpacing: 288,
      firstLineIndent: 240,
      heading1Size: 28,
      heading2Size: 24,
      language: lang,
    };
  }
  const a4 = language === 'fr';
  return {
    pageWidth: a4 ? 11906 : 12240,
    pageHeight: a4 ? 16838 : 15840,
    marginTopBottom: 1440,
    marginLeftRight: 1440,
    bodySize: 24,
    lineSpacing: 480,
    firstLineIndent: 0,
    heading1Size: 32,
    heading2Size: 26,
    language: lang,
  };
}

/** Header and footer distances, the same in both layouts. */
export const HEADER_FOOTER_DISTANCE = 720;
