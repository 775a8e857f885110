import { exportFail, ExportCode } from '../codes';

/**
 * `text` without its notes ("[[" to "]]") and boneyard ("/*" to its closing
 * pair), across lines. `MIRL_SCREENPLAY_SYNTAX` for an opening without its end:
 * laying out the rest could print what the author meant to hide.
 */
export function removeNotes(text: string): string {
  if (!text.includes('[[') && !text.includes('/*')) return text;
  let out = '';
  let pos = 0;
  for (;;) {
    const note = text.indexOf('[[', pos);
    const bone = text.indexOf('/*', pos);
    if (note < 0 && bone < 0) break;
    const isNote = bone < 0 || (note >= 0 && note < bone);
    const at = isNote ? note : bone;
    const end = text.indexOf(isNote ? ']]' : '*/', at + 2);
    if (end < 0) exportFail(ExportCode.syntax);
    out += text.slice(pos, at);
    pos = end + 2;
  }
  return out + text.slice(pos);
}
