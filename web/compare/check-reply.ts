import { ComparisonLimit } from './limits';
import type { ComparisonPart, ComparisonResult } from './protocol';

const KINDS = new Set(['equal', 'added', 'removed']);

/**
 * Checks a worker's reply against the texts it was asked about: version 1, a
 * boolean `detailed`, at most 260 well-formed parts, and the parts must
 * rebuild both texts exactly. Answers the result, or null.
 */
export function checkComparisonReply(reply: unknown, before: string, after: string): ComparisonResult | null {
  if (typeof reply !== 'object' || reply === null) return null;
  const { version, result } = reply as Record<string, unknown>;
  if (version !== 1 || typeof result !== 'object' || result === null) return null;
  const { detailed, parts } = result as Record<string, unknown>;
  if (typeof detailed !== 'boolean' || !Array.isArray(parts) || parts.length > ComparisonLimit.parts) return null;
  const copied: ComparisonPart[] = [];
  let beforeAt = 0;
  let afterAt = 0;
  let previous: string | null = null;
  for (const part of parts as unknown[]) {
    if (typeof part !== 'object' || part === null) return null;
    const { kind, text } = part as Record<string, unknown>;
    if (typeof kind !== 'string' || !KINDS.has(kind) || typeof text !== 'string' || text === '' || kind === previous) return null;
    // Walk both texts as the parts go, so a wrong part fails at once.
    if (kind !== 'added') {
      if (!before.startsWith(text, beforeAt)) return null;
      beforeAt += text.length;
    }
    if (kind !== 'removed') {
      if (!after.startsWith(text, afterAt)) return null;
      afterAt += text.length;
    }
    copied.push({ kind: kind as ComparisonPart['kind'], text });
    previous = kind;
  }
  if (beforeAt !== before.length || afterAt !== after.length) return null;
  return { detailed, parts: copied };
}
