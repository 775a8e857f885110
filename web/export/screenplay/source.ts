/** The screenplay as read from the scene texts, before it is laid out. */
import type { StyledText } from './styled';

/** Kinds of printed paragraphs; sections and synopses print nothing. */
export type ParagraphKind =
  | 'action'
  | 'heading'
  | 'centered'
  | 'transition'
  | 'lyric'
  | 'character'
  | 'dialogue'
  | 'parenthetical';

/** One printed paragraph of the script. */
export interface Paragraph {
  kind: ParagraphKind;
  text: StyledText;
  /** A heading's scene number, printed in both margins. */
  number?: string;
}

/** A forced page break ("===") inside a block. */
export const PAGE_BREAK = 'page-break' as const;

/** What a block of lines gives, in order. */
export type BlockLine = Paragraph | typeof PAGE_BREAK;

/** An item of the script: an empty line, a block of lines, or dual dialogue. */
export type Item =
  | { type: 'blank' }
  | { type: 'block'; lines: BlockLine[]; dialogue: boolean }
  | { type: 'dual'; left: BlockLine[]; right: BlockLine[] };

/** The title page's two blocks of values, as written. */
export interface TitlePage {
  main: string[];
  contact: string[];
}

/** Everything the scene texts say: the title page, if any, and the items. */
export interface ScreenplaySource {
  titlePage: TitlePage | null;
  items: Item[];
}
