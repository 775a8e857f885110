import { describe, expect, it } from 'vitest';
import { below, pick, prng } from '../testing';
import { findMatches } from './find-matches';
import type { MatchRange } from './protocol';

const E_COMPOSED = '\u00e9';
const E_DECOMPOSED = 'e\u0301';

function find(text: string, query: string, options: { from?: number; caseSensitive?: boolean; limit?: number } = {}) {
  const reply = findMatches({ text, query, from: options.from ?? 0, caseSensitive: options.caseSensitive ?? false, limit: options.limit ?? 5001 });
  if ('error' in reply) return 'error';
  return reply.matches.map((m) => [m.from, m.to]);
}

describe('findMatches', () => {
  it.each([
    ['e inside a composed é', `caf${E_COMPOSED}`, 'e', false, []],
    ['e inside a decomposed é', `caf${E_DECOMPOSED}`, 'e', false, []],
    ['composed query, composed text', `caf${E_COMPOSED} x`, E_COMPOSED, false, [[3, 4]]],
    ['composed query, decomposed text', `caf${E_DECOMPOSED} x`, E_COMPOSED, false, [[3, 5]]],
    ['decomposed query, composed text', `caf${E_COMPOSED} x`, E_DECOMPOSED, false, [[3, 4]]],
    ['a lone accent never matches a letter’s mark', `caf${E_DECOMPOSED}`, '\u0301', false, []],
    ['fi finds the ligature', 'un \ufb01l', 'fi', false, [[3, 4]]],
    ['the ligature finds fi', 'un fil', '\ufb01', false, [[3, 5]]],
    ['half of a ligature is no match', 'un \ufb01l', 'f', false, []],
    ['ΟΔΟΣ finds οδος', 'la οδος', 'ΟΔΟΣ', false, [[3, 7]]],
    ['οδοσ finds ΟΔΟΣ', 'la ΟΔΟΣ', 'οδοσ', false, [[3, 7]]],
    ['οδος finds οδοσ', 'la οδοσ', 'οδος', false, [[3, 7]]],
    ['case-sensitive ΟΔΟΣ does not find οδος', 'la οδος', 'ΟΔΟΣ', true, []],
    ['case-sensitive οδος does not find οδοσ', 'la οδοσ', 'οδος', true, []],
    ['case-sensitive finds the identical form', 'la οδος', 'οδος', true, [[3, 7]]],
    ['aa in aaaa gives two matches, never three', 'aaaa', 'aa', false, [[0, 2], [2, 4]]],
    ['case folds by default', 'Marie et MARIE', 'marie', false, [[0, 5], [9, 14]]],
    ['case-sensitive keeps case', 'Marie et MARIE', 'Marie', true, [[0, 5]]],
    ['an emoji sequence is not cut', '👩‍👩‍👧 👩', '👩', false, [[9, 11]]],
    ['a whole emoji sequence matches', '👩‍👩‍👧 👩', '👩‍👩‍👧', false, [[0, 8]]],
    ['half a flag is no match', '🇫🇷', '🇫', false, []],
    ['a skin tone stays with its emoji', '👩🏽👩', '👩', false, [[4, 6]]],
    ['a letter with two accents in either order of the same class', 'e\u0323\u0302', '\u1ec7', false, [[0, 3]]],
    ['a match ends with its trailing accents', `nue${'\u0301'}e`, 'nue', false, []],
    ['fullwidth letters', 'ＡＢＣ', 'abc', false, [[0, 3]]],
    ['the failure table recovers after a partial match', 'aabaabaaab', 'aaab', false, [[6, 10]]],
  ] as const)('%s', (_name, text, query, caseSensitive, expected) => {
    expect(find(text, query, { caseSensitive })).toEqual(expected);
  });

  it('starts at from and stops at the limit', () => {
    const text = 'ab ab ab ab';
    expect(find(text, 'ab', { from: 3 })).toEqual([[3, 5], [6, 8], [9, 11]]);
    expect(find(text, 'ab', { from: 3, limit: 2 })).toEqual([[3, 5], [6, 8]]);
    expect(find(text, 'ab', { from: 4 })).toEqual([[6, 8], [9, 11]]);
    expect(find(text, 'ab', { from: text.length })).toEqual([]);
  });

  it.each([
    ['empty query', { query: '' }],
    ['query over 256 units', { query: 'a'.repeat(257) }],
    ['from past the text', { from: 4 }],
    ['negative from', { from: -1 }],
    ['fractional from', { from: 1.5 }],
    ['limit 0', { limit: 0 }],
    ['limit 5002', { limit: 5002 }],
    ['from between surrogate halves', { text: 'a👩b', from: 2 }],
    ['from on a combining mark', { text: `e\u0301t`, from: 1 }],
    ['text not a string', { text: 3 }],
    ['case flag not a boolean', { caseSensitive: 'no' }],
  ])('refuses %s', (_name, change) => {
    const request = { text: 'abc', query: 'b', from: 0, caseSensitive: false, limit: 10, ...change };
    expect(findMatches(request)).toEqual({ error: true });
  });

  it('accepts the longest query and the largest limit', () => {
    const query = 'a'.repeat(256);
    expect(findMatches({ text: query, query, from: 0, caseSensitive: false, limit: 5001 })).toEqual({ matches: [{ from: 0, to: 256 }] });
  });
});

// A plain reference: clusters found by a regular expression, every pair of
// cluster boundaries that are also grapheme boundaries compared by normalising the whole slice at once, the
// earliest-ending match taken first and no overlap.
function referenceNormalise(text: string, caseSensitive: boolean): string {
  const k = text.normalize('NFKC');
  return caseSensitive ? k : k.toLowerCase().replaceAll('ς', 'σ').normalize('NFKC');
}

function referenceMatches(text: string, query: string, caseSensitive: boolean): MatchRange[] {
  const graphemes = new Set([0, ...[...new Intl.Segmenter('und', { granularity: 'grapheme' }).segment(text)].map((s) => s.index + s.segment.length)]);
  const bounds = [0];
  for (const m of text.matchAll(/[\s\S]\p{M}*/gu)) bounds.push(m.index + m[0].length);
  const wanted = referenceNormalise(query, caseSensitive);
  const found: MatchRange[] = [];
  let lastEnd = 0;
  for (let j = 1; j < bounds.length; j++) {
    for (let i = j - 1; i >= 0 && bounds[i] >= lastEnd; i--) {
      if (!graphemes.has(bounds[i]) || !graphemes.has(bounds[j])) continue;
      if (referenceNormalise(text.slice(bounds[i], bounds[j]), caseSensitive) === wanted) {
        found.push({ from: bounds[i], to: bounds[j] });
        lastEnd = bounds[j];
        break;
      }
    }
  }
  return found;
}

const ALPHABET = [
  'a', 'e', 'E', 'f', 'i', 'I', 's', ' ', 'o',
  '\u00e9', '\u00c9', '\u0301', '\u0300', '\u0323', '\u0302',
  '\ufb01', '\ufb02', '\ufb00',
  'Σ', 'σ', 'ς', 'ο', 'Ο', 'δ',
  '👩', '\u200d', '👧', '🏽', '🇫', '🇷', '\ufe0f',
  'Å', 'Å', '½', 'ǆ', 'ǅ',
];

describe('findMatches against a plain reference', () => {
  it('agrees on random texts of marks, ligatures, emoji and Greek', () => {
    const random = prng(1803);
    for (let round = 0; round < 1500; round++) {
      const text = Array.from({ length: below(random, 40) }, () => pick(random, ALPHABET)).join('');
      const query = Array.from({ length: 1 + below(random, 3) }, () => pick(random, ALPHABET)).join('');
      const caseSensitive = random() < 0.3;
      const reply = findMatches({ text, query, from: 0, caseSensitive, limit: 5001 });
      expect(reply, JSON.stringify({ text, query, caseSensitive })).toEqual({ matches: referenceMatches(text, query, caseSensitive) });
    }
  });
});
