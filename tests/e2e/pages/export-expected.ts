// Node side of the export end-to-end tests: the files the app should save for the bundled
// screenplay, computed here from the same example and the same export code.
import { Y } from '../../../web/testing/yjs';
import { buildExport, exportFileName, readingCopyFileName, type ExportRequest } from '../../../web/export';
import { loadExampleText, screenplayDraft } from '../../../web/library';
import { initializeFromDraft, readWorkView, toManuscript, toMarkdown } from '../../../web/model';

/** One expected file: its name and its bytes. */
export interface ExpectedFile {
  name: string;
  bytes: Uint8Array;
}

function built(request: ExportRequest): Uint8Array {
  const reply = buildExport(request);
  if (!('bytes' in reply)) throw new Error(reply.error);
  return reply.bytes;
}

/** The files each export of the screenplay example gives in `language`. */
export async function expectedScreenplayFiles(language: 'fr' | 'en'): Promise<Record<string, ExpectedFile>> {
  const doc = new Y.Doc();
  initializeFromDraft(doc, screenplayDraft(await loadExampleText('screenplay')));
  const view = readWorkView(doc);
  const manuscript = toManuscript(view);
  const title = manuscript.title;
  return {
    markdown: { name: exportFileName(title, 'md'), bytes: new TextEncoder().encode(toMarkdown(view)) },
    review: { name: exportFileName(title, 'docx'), bytes: built({ manuscript, language, format: 'docx', layout: 'review' }) },
    reading: { name: exportFileName(title, 'docx'), bytes: built({ manuscript, language, format: 'docx', layout: 'reading' }) },
    fountain: { name: exportFileName(title, 'fountain'), bytes: built({ manuscript, language, format: 'fountain' }) },
    copy: { name: readingCopyFileName(title), bytes: built({ manuscript, language, format: 'screenplay' }) },
  };
}
