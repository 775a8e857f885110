import { exportFail, DocumentExportCode } from '../errors';
import { screenplayCanHold } from '../characters';
import { ExportLimit } from '../limits';
import type { EmphasisTag, Span, StyledText } from './styled';

interface Opener {
  /** "_", "*", "**" or "***". */
  run: string;
  /** Index of its piece. */
  piece: number;
}

const TAGS: Record<string, readonly EmphasisTag[]> = {
  _: ['u'],
  '*': ['em'],
  '**': ['strong'],
  '***': ['strong', 'em'],
};

const isSpace = (c: string | undefined) => c !== undefined && /\s/u.test(c);

/**
 * Reads Fountain emphasis: "\" escapes "*", "_" and itself; "_" underlines,
 * "*" italicises, "**" bolds, "***" does both. A marker opens before a
 * non-space and closes the latest open marker of the same run after a
 * non-space; markers that never close stay as text. `MIRL_EXPORT_CHARACTERS`
 * for controls or lone surrogates, `MIRL_EXPORT_LIMIT` past 32 nested styles.
 */
export function readEmphasis(source: string): StyledText {
  if (!screenplayCanHold(source)) exportFail(DocumentExportCode.characters);
  // The common case has no marker at all.
  if (!/[*_\\]/.test(source)) return { text: source, spans: [] };

  // Pieces of printed text; a marker is its own piece until it is paired.
  const pieces: string[] = [];
  const stack: Opener[] = [];
  const pairs: [Opener, number][] = [];
  let i = 0;
  while (i < source.length) {
    const c = source[i];
    if (c === '\\' && (source[i + 1] === '*' || source[i + 1] === '_' || source[i + 1] === '\\')) {
      pieces.push(source[i + 1]);
      i += 2;
      continue;
    }
    if (c !== '*' && c !== '_') {
      let j = i + 1;
      while (j < source.length && source[j] !== '*' && source[j] !== '_' && source[j] !== '\\') j++;
      pieces.push(source.slice(i, j));
      i = j;
      continue;
    }
    let len = 1;
    if (c === '*') while (len < 3 && source[i + len] === '*') len++;
    const run = c.repeat(len);
    const before = i > 0 ? source[i - 1] : undefined;
    const after = source[i + len];
    const top = stack[stack.length - 1];
    // A pair around nothing would swallow runs such as "____" meant as text.
    if (top && top.run === run && before !== undefined && !isSpace(before) && top.piece !== pieces.length - 1) {
      stack.pop();
      pairs.push([top, pieces.length]);
    } else if (after !== undefined && !isSpace(after)) {
      stack.push({ run, piece: pieces.length });
    }
    pieces.push(run);
    i += len;
  }

  // Paired markers print nothing; the others keep their characters.
  for (const [open, close] of pairs) {
    pieces[open.piece] = '';
    pieces[close] = '';
  }
  const offsets: number[] = new Array(pieces.length);
  let text = '';
  for (let k = 0; k < pieces.length; k++) {
    offsets[k] = text.length;
    text += pieces[k];
  }
  const spans = pairs
    // Same start: the marker written first is the outer one.
    .sort((a, b) => a[0].piece - b[0].piece)
    .map(([open, close]): Span => ({ start: offsets[open.piece], end: offsets[close], tags: TAGS[open.run] }));
  checkDepth(spans);
  return { text, spans };
}

// Pairs always hold some printed text, so spans are non-empty and nest properly.
function checkDepth(spans: readonly Span[]): void {
  const open: Span[] = [];
  let depth = 0;
  for (const s of spans) {
    while (open.length && open[open.length - 1].end <= s.start) depth -= (open.pop() as Span).tags.length;
    open.push(s);
    depth += s.tags.length;
    if (depth > ExportLimit.styleDepth) exportFail(DocumentExportCode.limit);
  }
}
