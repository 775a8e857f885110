import type { Manuscript } from '../model';
import { exportFail, DocumentExportCode } from './errors';
import { hasLoneSurrogate } from './characters';
import { ExportLimit } from './limits';
import { utf8Length, writeUtf8 } from './utf8';

const BREAKS_IN_TITLE = /[\r\n\u0000]/;

function checkTitle(title: string): void {
  if (BREAKS_IN_TITLE.test(title) || hasLoneSurrogate(title)) exportFail(DocumentExportCode.characters);
}

/**
 * The Fountain file of a checked manuscript: the title key, chapters as
 * sections of level 1, scenes as sections of level 2 followed by their text.
 * Notes and other Fountain syntax pass through untouched.
 */
export function buildFountain(manuscript: Manuscript): Uint8Array {
  checkTitle(manuscript.title);
  const pieces: string[] = [`Title: ${manuscript.title}\n\n`];
  for (const chapter of manuscript.chapters) {
    checkTitle(chapter.title);
    pieces.push(`# ${chapter.title}\n\n`);
    for (const scene of chapter.scenes) {
      checkTitle(scene.title);
      // UTF-8 has no form for a lone surrogate: refuse it rather than write a replacement character.
      if (scene.text.includes('\u0000') || hasLoneSurrogate(scene.text)) exportFail(DocumentExportCode.characters);
      pieces.push(`## ${scene.title}\n\n`, scene.text, '\n\n');
    }
  }
  const last = pieces.length - 1;
  pieces[last] = pieces[last].slice(0, -2);
  let size = 0;
  for (const p of pieces) size += utf8Length(p);
  if (size > ExportLimit.outputBytes) exportFail(DocumentExportCode.limit);
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of pieces) at += writeUtf8(out, at, p);
  return out;
}
