/** Values the editor takes from the workspace; the same unions as the preferences. */

/** Interface language. */
export type EditorLanguage = 'fr' | 'en';

/** Dimming of the lines around the cursor. */
export type FocusMode = 'all' | 'paragraph' | 'zen';

/** Writing presentation: plain prose or a screenplay in Fountain syntax. */
export type WritingFormat = 'prose' | 'fountain';

/** Text width preference, in characters. */
export type Measure = 50 | 58 | 66;
