import { classifyBlock } from '../../base';
import type { Manuscript } from '../../model';
import { exportFail, DocumentExportCode } from '../errors';
import { ExportLimit } from '../limits';
import { readEmphasis } from './emphasis';
import { removeNotes } from './notes';
import { PAGE_BREAK, type BlockLine, type Item, type Paragraph, type ScreenplaySource, type TitlePage } from './source';
import { opensTitlePage, readTitlePage } from './title-page';

const FORCED_HEADING = /^\.(?=[\p{L}\p{N}])/u;
const SCENE_NUMBER = /\s#([\p{L}\p{N}.-]+)#$/u;
const TABS = /\t/g;

function paragraphsOf(lines: readonly string[]): BlockLine[] {
  const kinds = classifyBlock(lines);
  const out: BlockLine[] = [];
  for (let r = 0; r < lines.length; r++) {
    const kind = kinds[r];
    const t = lines[r].trim();
    let text: string;
    let number: string | undefined;
    switch (kind) {
      case 'section':
      case 'synopsis':
        continue;
      case 'page':
        out.push(PAGE_BREAK);
        continue;
      case 'action':
        text = lines[r].replace(/^(\s*)!/u, '$1');
        break;
      case 'character':
        text = t.replace(/^@/, '').replace(/\^$/, '').trim();
        break;
      case 'heading': {
        text = t.replace(FORCED_HEADING, '');
        const m = SCENE_NUMBER.exec(text);
        if (m) {
          if (m[1].length > ExportLimit.sceneNumber) exportFail(DocumentExportCode.limit);
          number = m[1];
          text = text.slice(0, m.index).trim();
        }
        break;
      }
      case 'centered':
        text = t.slice(1, -1).trim();
        break;
      case 'transition':
        text = t.replace(/^>\s*/u, '');
        break;
      case 'lyric':
        text = t.replace(/^~\s*/u, '');
        break;
      default:
        text = t;
    }
    const paragraph: Paragraph = { kind, text: readEmphasis(text.replace(TABS, '    ')) };
    if (number !== undefined) paragraph.number = number;
    out.push(paragraph);
  }
  return out;
}

const startsWithCue = (lines: readonly BlockLine[]) =>
  lines.length > 0 && lines[0] !== PAGE_BREAK && lines[0].kind === 'character';

/**
 * Reads the scene texts of a checked manuscript as one screenplay: notes and
 * boneyard removed, the title page of the first written scene, and the items
 * of every block. Chapter and scene titles are not part of the script.
 */
export function readScreenplay(manuscript: Manuscript): ScreenplaySource {
  let titlePage: TitlePage | null = null;
  let written = false;
  let lineCount = 0;
  const items: Item[] = [];
  for (const chapter of manuscript.chapters) {
    for (const scene of chapter.scenes) {
      if (scene.text.includes('\u0000')) exportFail(DocumentExportCode.characters);
      const text = removeNotes(scene.text.replace(/\r\n?/g, '\n'));
      let lines = text.split('\n');
      lineCount += lines.length;
      if (lineCount > ExportLimit.sourceLines) exportFail(DocumentExportCode.limit);
      if (!written && opensTitlePage(lines[0])) {
        const { page, consumed } = readTitlePage(lines);
        titlePage = page;
        lines = lines.slice(consumed);
      }
      if (text.trim() !== '') written = true;
      readLines(lines, items);
      items.push({ type: 'blank' });
    }
  }
  return { titlePage, items };
}

function readLines(lines: readonly string[], items: Item[]): void {
  let start = 0;
  for (let i = 0; i <= lines.length; i++) {
    if (i < lines.length && lines[i].length > 0) continue;
    if (i > start) readBlock(lines.slice(start, i), items);
    if (i < lines.length) items.push({ type: 'blank' });
    start = i + 1;
  }
}

function readBlock(lines: readonly string[], items: Item[]): void {
  const paragraphs = paragraphsOf(lines);
  if (paragraphs.length === 0) return;
  const first = paragraphs[0];
  const dualMark = first !== PAGE_BREAK && first.kind === 'character' && lines[0].trim().endsWith('^');
  if (!dualMark) {
    items.push({ type: 'block', lines: paragraphs, dialogue: startsWithCue(paragraphs) });
    return;
  }
  while (items.length && items[items.length - 1].type === 'blank') items.pop();
  const before = items[items.length - 1];
  if (!before || before.type !== 'block' || !before.dialogue) exportFail(DocumentExportCode.syntax);
  items[items.length - 1] = { type: 'dual', left: before.lines, right: paragraphs };
}
