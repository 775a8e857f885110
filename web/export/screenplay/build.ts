import type { Manuscript } from '../../model';
import { exportFail, DocumentExportCode } from '../errors';
import { screenplayCanHold } from '../characters';
import { ExportLimit } from '../limits';
import type { ExportLanguage } from '../types';
import { screenplayDocument, type PrintedTitlePage } from './document';
import { readEmphasis } from './emphasis';
import { LineBudget, printStyled } from './lines';
import { paginate, type Page } from './pages';
import { readScreenplay } from './read';
import { plain } from './styled';
import type { TitlePage } from './source';
import { toUnits } from './units';

const TITLE_WIDTH = 59;

function printTitlePage(page: TitlePage | null, workTitle: string): PrintedTitlePage {
  const main = page?.main ?? [];
  const contact = page?.contact ?? [];
  if (main.length > ExportLimit.titleMainLines || contact.length > ExportLimit.titleContactLines) exportFail(DocumentExportCode.limit);
  // The title page has its own bound: its lines are not the script's.
  const budget = new LineBudget();
  const print = (values: string[], kind: 'title' | 'contact-line') =>
    values.flatMap((v) => printStyled(readEmphasis(v), TITLE_WIDTH, kind, budget));
  const printed = {
    main: main.some((v) => v.trim() !== '') ? print(main, 'title') : printStyled(plain(workTitle), TITLE_WIDTH, 'title', budget),
    contact: print(contact, 'contact-line'),
  };
  if (printed.main.length + printed.contact.length > ExportLimit.titleWrappedLines) exportFail(DocumentExportCode.limit);
  return printed;
}

/** The laid-out copy: its title page and its pages, before they are written. */
export interface ScreenplayLayout {
  titlePage: PrintedTitlePage;
  pages: Page[];
}

/** Reads and lays out the scene texts of a checked manuscript. */
export function layOutScreenplay(manuscript: Manuscript): ScreenplayLayout {
  if (!screenplayCanHold(manuscript.title)) exportFail(DocumentExportCode.characters);
  const source = readScreenplay(manuscript);
  const budget = new LineBudget();
  const pages = paginate(toUnits(source.items, budget), budget);
  return { titlePage: printTitlePage(source.titlePage, manuscript.title), pages };
}

/**
 * The paginated reading copy of a checked manuscript's scene texts, as an
 * HTML document. `MIRL_SCREENPLAY_SYNTAX`, `MIRL_EXPORT_LIMIT` and
 * `MIRL_EXPORT_CHARACTERS` for what it cannot lay out.
 */
export function buildScreenplay(manuscript: Manuscript, language: ExportLanguage): Uint8Array {
  const { titlePage, pages } = layOutScreenplay(manuscript);
  return screenplayDocument(manuscript.title, language, titlePage, pages);
}
