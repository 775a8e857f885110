/** The two languages of the interface and of a work's text. */
export type Language = 'fr' | 'en';

/** Every language, French first (the default). */
export const LANGUAGES: readonly Language[] = ['fr', 'en'];
