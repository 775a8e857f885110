/** Fountain line kinds: what each line of a screenplay text is, for the editor and the reading copy alike. */

/** The kind of one line; `action` is the default, drawn plain. */
export type FountainKind =
  | 'action'
  | 'heading'
  | 'centered'
  | 'transition'
  | 'section'
  | 'page'
  | 'synopsis'
  | 'lyric'
  | 'character'
  | 'dialogue'
  | 'parenthetical';

const HEADING_FORCED = /^\.[\p{L}\p{N}]/u;
const HEADING_PREFIX = /^(?:INT\.\/EXT|INT\/EXT|I\/E|INT|EXT|EST)[. ]/i;
const SECTION = /^#+\s/;
const PAGE = /^={3,}$/;
const LETTER = /\p{L}/u;
const LOWER_ASCII = /[a-z]/;

// A cue may carry a dual-dialogue mark and a parenthetical extension
// ("MARIE (cont’d) ^"); neither decides whether the name is in capitals.
function cueName(t: string): string {
  let s = t.replace(/\s*\^$/, '');
  if (s.endsWith(')')) {
    const open = s.lastIndexOf('(');
    if (open >= 0 && !s.slice(open + 1, -1).includes(')')) s = s.slice(0, open).trimEnd();
  }
  return s;
}

/**
 * Classifies the lines of one block (consecutive lines of non-zero length).
 * Answers one kind per line.
 */
export function classifyBlock(lines: readonly string[]): FountainKind[] {
  const n = lines.length;
  const kinds: FountainKind[] = [];
  let dialogue = false;
  for (let r = 0; r < n; r++) {
    const line = lines[r];
    const t = line.trim();
    let kind: FountainKind;
    if (t.startsWith('!')) kind = 'action';
    else if (HEADING_FORCED.test(t) || (n === 1 && HEADING_PREFIX.test(t))) kind = 'heading';
    else if (t.startsWith('>') && t.endsWith('<')) kind = 'centered';
    else if (
      t.startsWith('>') ||
      (n === 1 && !LOWER_ASCII.test(line) && line.endsWith('TO:') && line === line.toUpperCase())
    )
      kind = 'transition';
    else if (SECTION.test(t)) kind = 'section';
    else if (PAGE.test(t)) kind = 'page';
    else if (t.startsWith('=')) kind = 'synopsis';
    else if (t.startsWith('~')) kind = 'lyric';
    else if (t.startsWith('@') || (r === 0 && n >= 2 && isCapitalCue(cueName(t)))) kind = 'character';
    else if (dialogue) kind = t.startsWith('(') && t.endsWith(')') ? 'parenthetical' : 'dialogue';
    else kind = 'action';
    dialogue = kind === 'character' || kind === 'dialogue' || kind === 'parenthetical';
    kinds.push(kind);
  }
  return kinds;
}

function isCapitalCue(s: string): boolean {
  return LETTER.test(s) && s === s.toUpperCase() && s !== s.toLowerCase();
}

/** Classifies every line of a text (lines split at "\n"); empty lines are action. */
export function classifyText(text: string): FountainKind[] {
  const lines = text.split('\n');
  const kinds: FountainKind[] = [];
  let start = 0;
  for (let i = 0; i <= lines.length; i++) {
    if (i < lines.length && lines[i].length > 0) continue;
    if (i > start) kinds.push(...classifyBlock(lines.slice(start, i)));
    if (i < lines.length) kinds.push('action');
    start = i + 1;
  }
  return kinds;
}
