import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import {
  chapterTitleKey,
  contributionsMap,
  createReference,
  initializeFromDraft,
  readWorkView,
  setDetails,
  setSceneTrashed,
  setSeriesKind,
  workMap,
  WorkKey,
} from '../model';
import type { Language } from '../base';
import { buildSeparateCopy, proposedForkTitle } from './separate-copy';

describe('proposedForkTitle', () => {
  const a = (n: number) => 'a'.repeat(n);
  const cases: [string, string, Language, string][] = [
    ['short title', 'Le Phare', 'fr', 'Le Phare — copie séparée'],
    ['English suffix', 'The Lighthouse', 'en', 'The Lighthouse — separate copy'],
    ['160 units: first 144 kept', a(160), 'fr', a(144) + ' — copie séparée'],
    ['trailing space at the cut', a(143) + ' ' + a(16), 'fr', a(143) + ' — copie séparée'],
    ['surrogate pair across the cut', a(143) + '😀' + a(15), 'fr', a(143) + ' — copie séparée'],
    ['would give the title back', a(144) + ' — copie séparée', 'fr', a(140) + ' — copie séparée (2)'],
  ];
  it.each(cases)('%s', (_name, title, language, expected) => {
    const proposed = proposedForkTitle(title, language);
    expect(proposed).toBe(expected);
    expect(proposed.length).toBeLessThanOrEqual(160);
  });
});

function sourceWork(): Y.Doc {
  const doc = new Y.Doc();
  initializeFromDraft(doc, {
    title: 'Source',
    chapters: [
      { title: 'Un', scenes: [{ title: 'A', text: 'alpha' }] },
      { title: 'Deux', scenes: [{ title: 'B', text: 'beta' }] },
    ],
  });
  return doc;
}

describe('buildSeparateCopy', () => {
  it('keeps the title of a chapter named only by a trashed scene', () => {
    const doc = sourceWork();
    const work = workMap(doc);
    const b = readWorkView(doc).scenes.find((s) => s.title === 'B')!;
    setSceneTrashed(doc, b.id, true);
    // The chapter leaves the outline; only the trashed scene still names it.
    doc.transact(() => {
      const chapters = work.get(WorkKey.chapters) as Y.Array<string>;
      chapters.delete(chapters.toArray().indexOf('Deux'), 1);
      work.set(chapterTitleKey('Deux'), 'Deuxième partie');
    });
    expect(readWorkView(doc).chapters).toEqual(['Un']);

    const copy = new Y.Doc();
    Y.applyUpdate(copy, buildSeparateCopy(doc, '  La copie  ').update);
    const view = readWorkView(copy);
    expect(view.title).toBe('La copie');
    expect(view.chapters).toHaveLength(1);
    const trashed = view.scenes.find((s) => s.title === 'B')!;
    expect(trashed.trashed).toBe(true);
    expect(trashed.text.toString()).toBe('beta');
    expect(trashed.chapterTitle).toBe('Deuxième partie');
    expect(workMap(copy).get(chapterTitleKey(trashed.chapter))).toBe('Deuxième partie');
  });

  it('gives new identities and leaves contributions, channel and versions behind', () => {
    const doc = sourceWork();
    setDetails(doc, { author: 'Ada', language: 'fr' });
    createReference(doc, 'character', 'Wren');
    contributionsMap(doc).set('x', { any: 'entry' });
    const before = readWorkView(doc);

    const { update, details } = buildSeparateCopy(doc, 'Copie');
    const copy = new Y.Doc();
    Y.applyUpdate(copy, update);
    const view = readWorkView(copy);
    expect(details).toEqual({ author: 'Ada', language: 'fr' });
    expect(view.details).toEqual(details);
    expect(workMap(copy).get(WorkKey.id)).not.toBe(workMap(doc).get(WorkKey.id));
    expect(view.scenes.map((s) => [s.chapterTitle, s.title, s.text.toString(), s.position])).toEqual([
      ['Un', 'A', 'alpha', 0],
      ['Deux', 'B', 'beta', 1024],
    ]);
    const oldIds = new Set([...before.scenes.map((s) => s.id), ...before.chapters, ...before.references.map((r) => r.id)]);
    for (const id of [...view.scenes.map((s) => s.id), ...view.chapters, ...view.references.map((r) => r.id)]) expect(oldIds.has(id)).toBe(false);
    expect(view.references.map((r) => [r.kind, r.title])).toEqual([['character', 'Wren']]);
    expect(contributionsMap(copy).size).toBe(0);
  });

  it('carries a dormant series along as dormant, and a live one as live', () => {
    const doc = sourceWork();
    setSeriesKind(doc, 'series', 'Saison 1');
    const live = new Y.Doc();
    Y.applyUpdate(live, buildSeparateCopy(doc, 'Vivante').update);
    expect(readWorkView(live).series?.seasons.map((s) => s.title)).toEqual(['Saison 1']);

    setSeriesKind(doc, 'chapters', '');
    const dormant = new Y.Doc();
    Y.applyUpdate(dormant, buildSeparateCopy(doc, 'Dormante').update);
    expect(readWorkView(dormant).series).toBeUndefined();
    setSeriesKind(dormant, 'mini-series', 'ignored');
    const woken = readWorkView(dormant);
    expect(woken.series?.seasons.map((s) => s.title)).toEqual(['Saison 1']);
    expect(Object.keys(woken.series!.episodeSeasons).sort()).toEqual([...woken.chapters].sort());
  });

  it.each([['blank', '   '], ['too long', 'x'.repeat(161)]])('refuses a %s title', (_name, title) => {
    expect(() => buildSeparateCopy(sourceWork(), title)).toThrow('MIRL_INVALID_FORK');
  });
});
