import type { Manuscript } from '../model';
import { saveFile } from '../files';
import { runExport } from './run';

/** What an export reads from the open work, at the moment a button is pressed. */
export interface ExportSource {
  /** The work's title. */
  title(): string;
  /** The export form of the manuscript. */
  manuscript(): Manuscript;
  /** The Markdown form of the manuscript. */
  markdown(): string;
}

/** How the panel builds and saves files; tests hand in their own. */
export interface ExportServices {
  run: typeof runExport;
  save: typeof saveFile;
}

/** The worker and the page's one way to save a file. */
export const defaultExportServices: ExportServices = { run: runExport, save: saveFile };
