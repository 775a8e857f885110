import { describe, expect, it } from 'vitest';
import { below, pick, prng } from '../testing';
import { checkComparisonReply } from './check-reply';
import { compareTexts, diffWords } from './compare-texts';
import type { ComparisonResult } from './protocol';

const kinds = (r: ComparisonResult) => r.parts.map((p) => p.kind);

/** Both texts rebuilt from the parts, and the shape rules of a reply. */
function expectSound(result: ComparisonResult, before: string, after: string) {
  expect(checkComparisonReply({ version: 1, result }, before, after)).toEqual(result);
}

const words = (n: number, word = 'mot') => Array.from({ length: n }, (_, i) => `${word}${i}`);

describe('diffWords', () => {
  it.each([
    ['identical texts', 'Le lac dort.', 'Le lac dort.', true, [['equal', 'Le lac dort.']]],
    ['two empty texts', '', '', true, []],
    ['from empty', '', 'Neuf.', true, [['added', 'Neuf.']]],
    ['to empty', 'Vieux.', '', true, [['removed', 'Vieux.']]],
    ['one word changed', 'Le lac dort, calme.', 'Le lac veille, calme.', true, [['equal', 'Le lac '], ['removed', 'dort'], ['added', 'veille'], ['equal', ', calme.']]],
    ['punctuation is its own segment', 'Il part.', 'Il part !', true, [['equal', 'Il part'], ['removed', '.'], ['added', ' !']]],
    ['a word inserted', 'un deux', 'un trois deux', true, [['equal', 'un '], ['added', 'trois '], ['equal', 'deux']]],
  ] as const)('%s', (_name, before, after, detailed, parts) => {
    const result = diffWords(before, after);
    expect(result).toEqual({ detailed, parts: parts.map(([kind, text]) => ({ kind, text })) });
  });

  it('gives the detailed answer for 64 replaced words and the overall one for 65', () => {
    const base = words(400);
    const replace = (count: number) => base.map((w, i) => (i >= 100 && i < 100 + 2 * count && i % 2 === 0 ? `neuf${i}` : w)).join(' ');
    const before = base.join(' ');
    const at64 = diffWords(before, replace(64));
    expect(at64.detailed).toBe(true);
    expect(at64.parts.filter((p) => p.kind === 'removed')).toHaveLength(64);
    expectSound(at64, before, replace(64));

    const at65 = diffWords(before, replace(65));
    expect(at65.detailed).toBe(false);
    expect(kinds(at65)).toEqual(['equal', 'removed', 'added', 'equal']);
    // The common prefix and suffix stay equal around the overall middle.
    expect(at65.parts[0].text).toBe(base.slice(0, 100).join(' ') + ' ');
    expectSound(at65, before, replace(65));
  });

  it('always rebuilds both texts, on random edits of mixed scripts', () => {
    const random = prng(3401);
    const vocabulary = ['le', 'lac', 'dort', ' ', '  ', ',', '.', '\n', 'été', 'e\u0301te\u0301', 'οδος', '👩‍👩‍👧', '🇫🇷', '日本語', 'ﬁn', '-', '’'];
    for (let round = 0; round < 400; round++) {
      const before = Array.from({ length: below(random, 60) }, () => pick(random, vocabulary)).join('');
      let after = before;
      const edits = below(random, 8);
      for (let e = 0; e < edits; e++) {
        const at = below(random, after.length + 1);
        const cut = below(random, 6);
        after = after.slice(0, at) + (random() < 0.6 ? pick(random, vocabulary) : '') + after.slice(at + cut);
      }
      const result = diffWords(before, after);
      expectSound(result, before, after);
      if (before === after) expect(result.parts.every((p) => p.kind === 'equal')).toBe(true);
    }
  });
});

describe('compareTexts', () => {
  it.each([
    ['not an object', 'texte'],
    ['version 2', { version: 2, before: '', after: '' }],
    ['a text that is not a string', { version: 1, before: 1, after: '' }],
    ['a text over 2,000,000 units', { version: 1, before: 'a'.repeat(2_000_001), after: '' }],
  ])('refuses %s', (_name, request) => {
    expect(compareTexts(request)).toEqual({ error: true });
  });

  it('answers version 1 with the result', () => {
    expect(compareTexts({ version: 1, before: 'a', after: 'a' })).toEqual({ version: 1, result: { detailed: true, parts: [{ kind: 'equal', text: 'a' }] } });
  });
});

describe('checkComparisonReply', () => {
  const good = { version: 1, result: { detailed: true, parts: [{ kind: 'equal', text: 'Le ' }, { kind: 'removed', text: 'lac' }, { kind: 'added', text: 'mer' }] } };
  it.each([
    ['parts that do not rebuild the current text', { ...good, result: { detailed: true, parts: [{ kind: 'equal', text: 'Le ' }, { kind: 'removed', text: 'lac' }, { kind: 'added', text: 'mur' }] } }],
    ['parts that do not rebuild the earlier text', { ...good, result: { detailed: true, parts: [{ kind: 'equal', text: 'Le ' }, { kind: 'added', text: 'mer' }] } }],
    ['an unknown kind', { ...good, result: { detailed: true, parts: [{ kind: 'moved', text: 'Le lac' }] } }],
    ['an empty part', { ...good, result: { detailed: true, parts: [...good.result.parts, { kind: 'equal', text: '' }] } }],
    ['two neighbours of one kind', { ...good, result: { detailed: true, parts: [{ kind: 'equal', text: 'Le' }, { kind: 'equal', text: ' ' }, ...good.result.parts.slice(1)] } }],
    ['a missing detailed flag', { version: 1, result: { parts: good.result.parts } }],
    ['another version', { ...good, version: 2 }],
    ['an error reply', { error: true }],
    ['more than 260 parts', { version: 1, result: { detailed: true, parts: Array.from({ length: 261 }, (_, i) => ({ kind: i % 2 ? 'added' : 'removed', text: 'x' })) } }],
  ])('rejects %s', (_name, reply) => {
    expect(checkComparisonReply(reply, 'Le lac', 'Le mer')).toBeNull();
  });

  it('accepts a reply that rebuilds both texts', () => {
    expect(checkComparisonReply(good, 'Le lac', 'Le mer')).toEqual(good.result);
  });
});
