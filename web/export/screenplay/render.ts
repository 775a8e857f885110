import { escapeText } from '../xml';
import type { Span, StyledText } from './styled';
import type { LineRange } from './wrap';

const openTags = (s: Span) => s.tags.map((t) => `<${t}>`).join('');
const closeTags = (s: Span) =>
  s.tags
    .slice()
    .reverse()
    .map((t) => `</${t}>`)
    .join('');

/**
 * The HTML of each printed line of `styled`. A style that runs across a cut
 * is closed at the end of the line and opened again on the next, so every
 * line is a complete fragment.
 */
export function renderLines(styled: StyledText, lines: readonly LineRange[]): string[] {
  const { text, spans } = styled;
  if (spans.length === 0) return lines.map((r) => escapeText(text.slice(r.start, r.end)));
  const out: string[] = [];
  let next = 0; // first span not yet opened
  let carried: Span[] = []; // spans open at the start of the line, outermost first
  for (const { start: a, end: b } of lines) {
    while (carried.length && carried[carried.length - 1].end <= a) carried.pop();
    if (a === b) {
      out.push('');
      continue;
    }
    let html = '';
    let pos = a;
    const emit = (to: number) => {
      if (to > pos) html += escapeText(text.slice(pos, to));
      pos = Math.max(pos, to);
    };
    const stack = carried.slice();
    for (const s of stack) html += openTags(s);
    const closeUpTo = (at: number) => {
      while (stack.length && Math.min(stack[stack.length - 1].end, b) <= at) {
        const top = stack.pop() as Span;
        emit(Math.min(top.end, b));
        html += closeTags(top);
      }
    };
    while (next < spans.length && spans[next].start < b) {
      const s = spans[next++];
      closeUpTo(s.start);
      emit(s.start);
      html += openTags(s);
      stack.push(s);
    }
    carried = stack.filter((s) => s.end > b);
    closeUpTo(Number.POSITIVE_INFINITY);
    emit(b);
    out.push(html);
  }
  return out;
}
