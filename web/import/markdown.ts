import { MARKDOWN_MARKER, type DraftChapter, type ImportDraft } from '../model';
import { cutTitle } from './file-name';
import { ImportLimit } from './limits';
import { ImportCode, refuse } from './errors';

const FENCE = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const HEADING = /^(#{1,3})[ \t]+(.*)$/;
// Our own Markdown form adds one backslash before heading-like line starts.
const ESCAPED = /^\\(?=\\*#{1,3}[ \t])/gm;

/**
 * The draft of a Markdown text (line breaks already LF): a first level-1
 * heading gives the title, level 2 starts a chapter, level 3 a scene; a blank
 * line between paragraphs becomes one line break. A text that starts with the
 * marker of our own Markdown form has its heading escapes undone.
 */
export function markdownDraft(text: string, fileTitle: string): ImportDraft {
  const own = text.startsWith(MARKDOWN_MARKER + '\n');
  const lines = (own ? text.slice(MARKDOWN_MARKER.length + 1) : text).split('\n');
  let title = fileTitle;
  let titleSeen = false;
  const chapters: DraftChapter[] = [];
  let sceneCount = 0;
  let pending: string | null = null;
  let collected: string[] = [];
  let fence: { char: string; length: number } | null = null;

  const currentChapter = (): DraftChapter => {
    if (chapters.length === 0) chapters.push({ title, scenes: [] });
    return chapters[chapters.length - 1];
  };
  const closeScene = () => {
    const lines = collected;
    const sceneTitle = pending;
    collected = [];
    pending = null;
    if (sceneTitle === null && lines.every((l) => l.trim() === '')) return;
    if (lines.length > 0 && lines[0] === '') lines.shift();
    if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    const chapter = currentChapter();
    if (++sceneCount > ImportLimit.draftScenes) refuse(ImportCode.size);
    let body = lines.join('\n').replaceAll('\n\n', '\n');
    if (own) body = body.replace(ESCAPED, '');
    chapter.scenes.push({ title: sceneTitle ?? chapter.title, text: body });
  };

  for (const line of lines) {
    // Our own form escapes every heading-like text line and never uses fences
    // for structure, so a scene's "~~~" must not hide the headings after it.
    const f = own ? null : FENCE.exec(line);
    if (f) {
      if (fence === null) fence = { char: f[1][0], length: f[1].length };
      else if (f[1][0] === fence.char && f[1].length >= fence.length && f[2].trim() === '') fence = null;
      collected.push(line);
      continue;
    }
    const h = fence === null ? HEADING.exec(line) : null;
    const headingTitle = h ? cutTitle(h[2]) : '';
    if (!h || headingTitle === '') {
      collected.push(line);
      continue;
    }
    const level = h[1].length;
    if (level === 1) {
      if (!titleSeen && chapters.length === 0 && collected.every((l) => l.trim() === '')) {
        title = headingTitle;
        titleSeen = true;
        collected = [];
      } else {
        collected.push(line);
      }
    } else if (level === 2) {
      closeScene();
      if (chapters.length >= ImportLimit.draftChapters) refuse(ImportCode.size);
      chapters.push({ title: headingTitle, scenes: [] });
    } else {
      closeScene();
      currentChapter();
      pending = headingTitle;
    }
  }
  closeScene();
  if (!chapters.some((c) => c.scenes.length > 0)) refuse(ImportCode.content);
  return { title, chapters };
}
