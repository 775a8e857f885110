import type { Language } from '../base';
import type { Manuscript } from '../model';
import type { DocumentExportCodeValue } from './errors';

/** The interface language an export is made for. */
export type ExportLanguage = Language;

/** The formats the worker builds; Markdown is made on the page. */
export type WorkerFormat = 'docx' | 'fountain' | 'screenplay';

/** The two Word layouts: airy pages to annotate, or a book-like page. */
export type WordLayout = 'review' | 'reading';

/** What the page posts to an export worker. */
export interface ExportRequest {
  manuscript: Manuscript;
  language: ExportLanguage;
  format: WorkerFormat;
  /** Word only. */
  layout?: WordLayout;
}

/** What an export worker answers: the file, or an error code. */
export type ExportReply = { bytes: Uint8Array } | { error: DocumentExportCodeValue };
