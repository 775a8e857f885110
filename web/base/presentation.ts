/** How the manuscript is presented: shared by the preferences, the settings and the editor. */

/** Dimming of the paragraphs around the cursor. */
export type FocusMode = 'all' | 'paragraph' | 'zen';
/** Every focus mode, in the order the settings offer them. */
export const FOCUS_MODES: readonly FocusMode[] = ['all', 'paragraph', 'zen'];

/** Writing presentation of the editor. */
export type WritingFormat = 'prose' | 'fountain';
/** Every writing format, in the order the settings offer them. */
export const WRITING_FORMATS: readonly WritingFormat[] = ['prose', 'fountain'];

/** Text width in characters. */
export type Measure = 50 | 58 | 66;
/** Every text width, narrowest first. */
export const MEASURES: readonly Measure[] = [50, 58, 66];
