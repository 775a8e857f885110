import { sha256Hex } from '../../base';
import type { DraftScene, ImportDraft } from '../../model';
import { LibraryCode } from '../errors';

/** Chapter numerals of the novella, in order. */
export const NOVELLA_NUMERALS = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII', 'XIII', 'XIV'] as const;

/** Title of the novella's work. */
export const NOVELLA_TITLE = 'The Tide Clock of Ashby Reach';
/** Title of the screenplay's work. */
export const SCREENPLAY_TITLE = 'The Last Crossing';
/** The one chapter of the screenplay's work. */
export const SCREENPLAY_CHAPTER = 'Scénario';

/** UTF-8 length of the shipped novella text. */
export const NOVELLA_TEXT_BYTES = 28_390;
/** SHA-256 of the shipped novella text. */
export const NOVELLA_TEXT_SHA256 = '6e6c129167c01f3a067e596a36e21c5989d48447a72cd8988c5851f1becd0f4c';

const END_MARKER = 'THE END';

/**
 * Refuses any novella text but the shipped edition (`MIRL_EXAMPLE_EDITION`): the earlier-layout
 * upgrade compares texts, so a different edition must never pass for the one it was written for.
 */
export async function checkNovellaEdition(text: string): Promise<void> {
  const bytes = new TextEncoder().encode(text);
  if (bytes.length !== NOVELLA_TEXT_BYTES || (await sha256Hex(bytes)) !== NOVELLA_TEXT_SHA256) {
    throw new Error(LibraryCode.exampleEdition);
  }
}

/**
 * Cuts the novella's hard-wrapped text into its fourteen chapters, "Chapitre I" to "Chapitre XIV",
 * each one scene "Scène 1": the lines of a paragraph are joined into one line and paragraphs are
 * separated by single line breaks. What comes before the first numeral is front matter, and the
 * end marker closes the last chapter.
 */
export function novellaDraft(text: string): ImportDraft {
  const lines = text.split('\n');
  const starts: number[] = [];
  let next = 0;
  lines.forEach((line, i) => {
    if (next < NOVELLA_NUMERALS.length && line === NOVELLA_NUMERALS[next]) {
      starts.push(i);
      next += 1;
    }
  });
  const end = lines.lastIndexOf(END_MARKER);
  if (starts.length !== NOVELLA_NUMERALS.length || end < starts[starts.length - 1]) throw new Error(LibraryCode.exampleEdition);
  const chapters = NOVELLA_NUMERALS.map((numeral, c) => {
    const body = lines.slice(starts[c] + 1, c + 1 < starts.length ? starts[c + 1] : end);
    return { title: `Chapitre ${numeral}`, scenes: [{ title: 'Scène 1', text: paragraphs(body) }] };
  });
  return { title: NOVELLA_TITLE, chapters };
}

function paragraphs(lines: readonly string[]): string {
  const out: string[] = [];
  let current: string[] = [];
  const close = () => {
    if (current.length > 0) out.push(current.join(' '));
    current = [];
  };
  for (const line of lines) {
    const t = line.trim();
    if (t === '') close();
    else current.push(t);
  }
  close();
  return out.join('\n');
}

// Lines the editor reads as scene headings (a one-line block, or forced with ".").
const HEADING = /^(?:\.[A-Za-z0-9]|(?:INT\.\/EXT|INT\/EXT|I\/E|INT|EXT|EST)[. ])/i;

/**
 * Cuts the screenplay into one chapter "Scénario" holding one scene per scene heading, each scene
 * titled by its heading and holding its own Fountain text, heading included. The title page stays
 * at the top of the first scene, where the reading copy expects it.
 */
export function screenplayDraft(text: string): ImportDraft {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  const isHeading = (i: number) =>
    HEADING.test(lines[i].trim()) && (i === 0 || lines[i - 1].trim() === '') && (i + 1 >= lines.length || lines[i + 1].trim() === '');
  const scenes: DraftScene[] = [];
  let start = 0;
  let title: string | null = null;
  const flush = (until: number) => {
    const body = lines.slice(start, until).join('\n').replace(/\s+$/, '');
    if (title !== null) scenes.push({ title, text: body });
  };
  for (let i = 0; i < lines.length; i++) {
    if (!isHeading(i)) continue;
    // The first heading keeps whatever precedes it (the title page) in its scene.
    if (title !== null) {
      flush(i);
      start = i;
    }
    title = lines[i].trim().replace(/^\./, '').slice(0, 160);
  }
  flush(lines.length);
  if (scenes.length === 0) throw new Error(LibraryCode.exampleEdition);
  return { title: SCREENPLAY_TITLE, chapters: [{ title: SCREENPLAY_CHAPTER, scenes }] };
}
