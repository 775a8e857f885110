import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { initializeFromDraft, initializeWork } from './create';
import { appendDraft } from './draft';
import { newWork, rawWork, stateOf, uuid } from './fixtures';
import { workMap } from './layout';
import { readWorkView } from './read';
import { addChapter } from './structure';
import type { ImportDraft } from './types';

const draft = (chapters: [string, [string, string][]][], title = 'Import'): ImportDraft => ({
  title,
  chapters: chapters.map(([t, scenes]) => ({ title: t, scenes: scenes.map(([st, text]) => ({ title: st, text })) })),
});

describe('initializeWork', () => {
  test.each<[string, (doc: Y.Doc) => void]>([
    ['a blank title', (d) => initializeWork(d, ' ', 'C', 'S')],
    ['a blank scene title', (d) => initializeWork(d, 'T', 'C', '')],
    ['a document that is not empty', (d) => { workMap(d).set('x', 1); initializeWork(d, 'T', 'C', 'S'); }],
  ])('refuses %s', (_, op) => {
    expect(() => op(new Y.Doc())).toThrow('Choose a title and an empty manuscript.');
  });

  test('cuts a long work title to 160', () => {
    const doc = new Y.Doc();
    initializeWork(doc, ` ${'t'.repeat(170)}`, 'Chapitre I', 'Première scène');
    expect(readWorkView(doc).title).toBe('t'.repeat(160));
  });
});

describe('initializeFromDraft', () => {
  test('builds chapters from titles and scenes without positions', () => {
    const doc = new Y.Doc();
    initializeFromDraft(doc, draft([[' Un ', [['a', 'texte a'], ['b', '']]], ['Deux', [['c', 'texte c']]]], ' Livre '));
    const view = readWorkView(doc);
    expect([view.title, view.chapters]).toEqual(['Livre', ['Un', 'Deux']]);
    expect(view.scenes.map((s) => [s.chapter, s.title, s.text.toString(), s.position])).toEqual([
      ['Un', 'a', 'texte a', 0],
      ['Un', 'b', '', 1024],
      ['Deux', 'c', 'texte c', 2048],
    ]);
  });

  const many = (n: number) => Array.from({ length: n }, (_, i) => `C${i}`);
  test.each<[string, unknown, string]>([
    ['a blank title', draft([['Un', [['a', '']]]], ' '), 'MIRL_IMPORT_CONTENT'],
    ['a title with a lone surrogate', draft([['Un', [['a', '']]]], 'Li\uD800vre'), 'MIRL_IMPORT_CONTENT'],
    ['no chapter', { title: 'T', chapters: [] }, 'MIRL_IMPORT_CONTENT'],
    // Size before the later content checks: 1001 chapters with a bad one among them.
    ['1001 chapters', { title: 'T', chapters: many(1001).map((t) => ({ title: t === 'C5' ? '' : t, scenes: [] })) }, 'MIRL_IMPORT_SIZE'],
    ['two chapters titled the same', draft([['Acte', [['a', '']]], [' Acte', [['b', '']]]]), 'MIRL_IMPORT_CONTENT'],
    ['a scene text with a NUL', draft([['Un', [['a', 'x\0']]]]), 'MIRL_IMPORT_CONTENT'],
    ['5001 scenes', { title: 'T', chapters: [{ title: 'Un', scenes: Array.from({ length: 5001 }, () => ({ title: 's', text: '' })) }] }, 'MIRL_IMPORT_SIZE'],
    ['2,000,001 characters (title, chapter, scene, text)', draft([['Un', [['a', 'x'.repeat(1_999_992)]]]]), 'MIRL_IMPORT_SIZE'],
    ['no scene at all', draft([['Un', []], ['Deux', []]]), 'MIRL_IMPORT_CONTENT'],
  ])('refuses %s', (_, d, message) => {
    const doc = new Y.Doc();
    expect(() => initializeFromDraft(doc, d as ImportDraft)).toThrow(message);
    expect(workMap(doc).size).toBe(0);
  });

  test('refuses a document that is not empty, after checking the draft', () => {
    const doc = newWork();
    expect(() => initializeFromDraft(doc, draft([['Un', []]]))).toThrow('MIRL_IMPORT_CONTENT');
    expect(() => initializeFromDraft(doc, draft([['Un', [['a', '']]]]))).toThrow('Choose an empty manuscript.');
  });
});

describe('appendDraft', () => {
  test('suffixes titles already shown, gives ids by the chapter-id rule, positions after the last', () => {
    const doc = newWork('Roman', 'Chapitre I', 'S');
    addChapter(doc, 'Chapitre I (2)');
    const first = appendDraft(doc, draft([
      ['Chapitre I', [['a', 'A']]],
      ['Chapitre I', [['b', 'B']]],
      ['  ', [['c', 'C']]],
    ], 'Mon import'));
    const view = readWorkView(doc);
    const added = view.chapters.slice(2);
    expect(added.map((id) => view.chapterTitles[id] ?? id)).toEqual(['Chapitre I (3)', 'Chapitre I (4)', 'Mon import']);
    expect(added).toEqual(['Chapitre I (3)', 'Chapitre I (4)', 'Mon import']);
    expect(view.scenes.map((s) => [s.title, s.position])).toEqual([['S', 0], ['a', 1024], ['b', 2048], ['c', 3072]]);
    expect(first).toBe(view.scenes[1].id);
  });

  test('"Chapitre I" beside an existing "Chapitre I" becomes "Chapitre I (2)"; an id used by the trash gets "chapter:"', () => {
    const doc = rawWork(['Chapitre I'], [
      { id: uuid(1), chapter: 'Chapitre I' },
      { id: uuid(2), chapter: 'Chapitre I (2)', trashed: true },
    ]);
    appendDraft(doc, draft([['Chapitre I', [['a', '']]]]));
    const view = readWorkView(doc);
    expect(view.chapters[1]).toMatch(/^chapter:/);
    expect(view.chapterTitles[view.chapters[1]]).toBe('Chapitre I (2)');
  });

  test('refusals leave the work unchanged', () => {
    const doc = newWork();
    const before = stateOf(doc);
    expect(() => appendDraft(doc, draft([['Un', []]]))).toThrow('An imported manuscript needs a scene.');
    expect(() => appendDraft(doc, { title: 'T', chapters: [] })).toThrow('An imported manuscript needs a scene.');
    const big = { title: 'T', chapters: [{ title: 'Un', scenes: Array.from({ length: 10000 }, () => ({ title: 's', text: '' })) }] };
    expect(() => appendDraft(doc, big)).toThrow('MIRL_WORK_CAPACITY');
    expect(stateOf(doc)).toBe(before);
  });
});
