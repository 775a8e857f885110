import { describe, expect, it } from 'vitest';
import { comparisonPages, textPages } from './pages';

describe('pages', () => {
  it('cuts 16,001 units into three pages and keeps a pair at 7999–8000 whole on the second', () => {
    const text = 'a'.repeat(7999) + '😀' + 'b'.repeat(16_001 - 8001);
    expect(text).toHaveLength(16_001);
    const pages = textPages(text);
    expect(pages.map((p) => p.length)).toEqual([7999, 8001, 1]);
    expect(pages[1].startsWith('😀')).toBe(true);
    expect(pages.join('')).toBe(text);
  });

  it('gives no page for an empty text and one for a short one', () => {
    expect(textPages('')).toEqual([]);
    expect(textPages('court')).toEqual(['court']);
  });

  it('puts on each page the piece of every part that falls on it', () => {
    const parts = [
      { kind: 'equal', text: 'a'.repeat(5000) },
      { kind: 'removed', text: 'b'.repeat(5000) },
      { kind: 'added', text: 'c'.repeat(5000) + '😀' + 'd' },
    ] as const;
    const pages = comparisonPages(parts);
    expect(pages.map((page) => page.map((p) => [p.kind, p.text.length]))).toEqual([
      [['equal', 5000], ['removed', 3000]],
      [['removed', 2000], ['added', 5003]],
    ]);
    expect(pages.flat().map((p) => p.text).join('')).toBe(parts.map((p) => p.text).join(''));
    // A cut just after a high surrogate moves back one unit.
    const split = comparisonPages([{ kind: 'equal', text: 'a'.repeat(7999) }, { kind: 'added', text: '😀x' }]);
    expect(split.map((page) => page.map((p) => p.text))).toEqual([['a'.repeat(7999)], ['😀x']]);
  });
});
