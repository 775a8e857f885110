import { activeScenesByChapter, chapterLabels } from './labels';
import type { WorkView } from './types';

/** First line of the Markdown form; import recognises the program's own files by it. */
export const MARKDOWN_MARKER = '<!-- MIRL manuscript format 1 -->';

// A line opening with backslashes and one to three "#" then a blank would
// read as a heading (or an escaped one): one more backslash keeps it text.
const HEADING_LIKE = /^(\\*)(#{1,3}[ \t])/;

/**
 * A scene text as the Markdown form writes it: heading-like line starts get
 * one more backslash before their "#", and every line break is doubled.
 */
export function escapeMarkdownText(text: string): string {
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.charCodeAt(0) === 0x5c /* \ */ || line.charCodeAt(0) === 0x23 /* # */) {
      lines[i] = line.replace(HEADING_LIKE, '$1\\$2');
    }
  }
  return lines.join('\n\n');
}

/**
 * The Markdown form of a work: the marker line, "# " and the title, then
 * each chapter as "## " + its label and each of its active scenes as
 * "### " + title followed by its escaped text, separated by empty lines.
 */
export function toMarkdown(view: WorkView): string {
  const lines = [MARKDOWN_MARKER, `# ${view.title}`, ''];
  const labels = chapterLabels(view);
  const byChapter = activeScenesByChapter(view.chapters, view.scenes);
  for (const id of view.chapters) {
    lines.push(`## ${labels.get(id)}`, '');
    for (const s of byChapter.get(id) ?? []) lines.push(`### ${s.title}`, '', escapeMarkdownText(s.text.toString()), '');
  }
  return lines.join('\n');
}
