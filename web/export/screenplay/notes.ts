import { exportFail, DocumentExportCode } from '../errors';

/**
 * `text` without its notes ("[[" to "]]") and boneyard ("/*" to its closing
 * pair), across lines. `MIRL_SCREENPLAY_SYNTAX` for an opening without its end:
 * laying out the rest could print what the author meant to hide.
 */
export function removeNotes(text: string): string {
  if (!text.includes('[[') && !text.includes('/*')) return text;
  const pieces: string[] = [];
  let pos = 0;
  // Where each kind of opening next occurs; looked up again only once passed, so many notes stay linear.
  let note = text.indexOf('[[');
  let bone = text.indexOf('/*');
  for (;;) {
    if (note >= 0 && note < pos) note = text.indexOf('[[', pos);
    if (bone >= 0 && bone < pos) bone = text.indexOf('/*', pos);
    if (note < 0 && bone < 0) break;
    const isNote = bone < 0 || (note >= 0 && note < bone);
    const at = isNote ? note : bone;
    const end = text.indexOf(isNote ? ']]' : '*/', at + 2);
    if (end < 0) exportFail(DocumentExportCode.syntax);
    pieces.push(text.slice(pos, at));
    pos = end + 2;
  }
  pieces.push(text.slice(pos));
  return pieces.join('');
}
