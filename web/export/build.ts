import { checkManuscript, type Manuscript } from '../model';
import { DocumentExportCode, isExportCode } from './errors';
import { buildDocx } from './docx';
import { buildFountain } from './fountain-file';
import { buildScreenplay } from './screenplay';
import type { ExportReply, ExportRequest } from './types';

const isLanguage = (v: unknown): v is 'fr' | 'en' => v === 'fr' || v === 'en';

function build(request: ExportRequest): Uint8Array {
  const r: unknown = request;
  if (typeof r !== 'object' || r === null) throw new Error(DocumentExportCode.failed);
  const { manuscript, language, format, layout } = request;
  if (format !== 'docx' && format !== 'fountain' && format !== 'screenplay') throw new Error(DocumentExportCode.failed);
  const m: unknown = manuscript;
  if (typeof m !== 'object' || m === null || !Array.isArray((m as Manuscript).chapters)) throw new Error(DocumentExportCode.failed);
  try {
    checkManuscript(manuscript as Manuscript);
  } catch (e) {
    // The check's own codes; anything else means the request was not a manuscript.
    const code = e instanceof Error ? e.message : '';
    throw new Error(code === DocumentExportCode.invalidSeries || code === DocumentExportCode.limit ? code : DocumentExportCode.failed);
  }
  if (format === 'fountain') return buildFountain(manuscript);
  if (!isLanguage(language)) throw new Error(DocumentExportCode.language);
  if (format === 'screenplay') return buildScreenplay(manuscript, language);
  if (layout !== 'review' && layout !== 'reading') throw new Error(DocumentExportCode.layout);
  return buildDocx(manuscript, language, layout);
}

/**
 * Builds the file an export request asks for. Never throws: the reply holds
 * the bytes or an export code, `MIRL_EXPORT_FAILED` for any other fault.
 */
export function buildExport(request: ExportRequest): ExportReply {
  try {
    return { bytes: build(request) };
  } catch (e) {
    const message = e instanceof Error ? e.message : '';
    return { error: isExportCode(message) ? message : DocumentExportCode.failed };
  }
}
