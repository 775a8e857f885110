/** The word-by-word comparison of the comparison worker. */
import { ComparisonLimit } from './limits';
import { editScript } from './myers';
import type { ComparisonPart, ComparisonReply, ComparisonResult, PartKind } from './protocol';
import { wordSegments } from './segments';

/** Parts being built: empty texts never form a part, neighbours of one kind merge. */
class PartList {
  readonly parts: ComparisonPart[] = [];

  push(kind: PartKind, text: string): void {
    if (text === '') return;
    const last = this.parts[this.parts.length - 1];
    if (last && last.kind === kind) this.parts[this.parts.length - 1] = { kind, text: last.text + text };
    else this.parts.push({ kind, text });
  }
}

function lengthOf(segments: readonly string[], from: number, to: number): number {
  let length = 0;
  for (let i = from; i < to; i++) length += segments[i].length;
  return length;
}

/**
 * Compares two texts word by word. The common prefix and suffix of segments
 * are set aside first, so a small edit in a long scene stays cheap; the middle
 * goes through the bounded edit search, and when that gives up (or a text has
 * too many segments) the answer is the overall one: removed, then added.
 */
export function diffWords(before: string, after: string): ComparisonResult {
  const list = new PartList();
  if (before === after) {
    list.push('equal', before);
    return { detailed: true, parts: list.parts };
  }
  const a = wordSegments(before);
  const b = a && wordSegments(after);
  if (!a || !b) {
    list.push('removed', before);
    list.push('added', after);
    return { detailed: false, parts: list.parts };
  }
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix++;
  let suffix = 0;
  while (suffix < a.length - prefix && suffix < b.length - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) suffix++;
  const prefixUnits = lengthOf(a, 0, prefix);
  const suffixUnits = lengthOf(a, a.length - suffix, a.length);
  list.push('equal', before.slice(0, prefixUnits));
  const script = editScript(a.slice(prefix, a.length - suffix), b.slice(prefix, b.length - suffix));
  if (script) {
    for (const segment of script) list.push(segment.kind, segment.text);
  } else {
    list.push('removed', before.slice(prefixUnits, before.length - suffixUnits));
    list.push('added', after.slice(prefixUnits, after.length - suffixUnits));
  }
  list.push('equal', before.slice(before.length - suffixUnits));
  return { detailed: script !== null, parts: list.parts };
}

/** Answers one comparison request; anything but version 1 with two strings of at most 2,000,000 units is refused. */
export function compareTexts(request: unknown): ComparisonReply {
  if (typeof request !== 'object' || request === null) return { error: true };
  const { version, before, after } = request as Record<string, unknown>;
  if (version !== 1 || typeof before !== 'string' || typeof after !== 'string') return { error: true };
  if (before.length > ComparisonLimit.textUnits || after.length > ComparisonLimit.textUnits) return { error: true };
  try {
    return { version: 1, result: diffWords(before, after) };
  } catch {
    return { error: true };
  }
}
