import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { rawWork, titles, uuid, newWork } from './fixtures';
import { chapterLabel, readWorkView, workIdentity } from './read';
import { WorkKey, workMap, referencesMap } from './layout';
import { groupBySeason } from './groups';

describe('readWorkView', () => {
  test('a new work reads with its one chapter and scene', () => {
    const view = readWorkView(newWork('Mon livre', 'Chapitre I', 'Première scène'));
    expect(view.title).toBe('Mon livre');
    expect(view.chapters).toEqual(['Chapitre I']);
    expect({ ...view.chapterTitles }).toEqual({});
    expect(view.details).toBeUndefined();
    expect(view.series).toBeUndefined();
    expect(view.scenes.map((s) => [s.chapter, s.chapterTitle, s.title, s.trashed, s.position])).toEqual([
      ['Chapitre I', 'Chapitre I', 'Première scène', false, 0],
    ]);
  });

  test.each([
    ['two stored titles "Acte"', { b: 'Acte', a: 'Acte' }, { a: 'Acte (1)', b: 'Acte (2)' }],
    ['with a chapter already titled "Acte (1)"', { b: 'Acte', a: 'Acte', c: 'Acte (1)' }, { a: 'Acte (2)', b: 'Acte (3)', c: 'Acte (1)' }],
    ['an id equal to another chapter’s title', { x: 'y' }, { x: 'y (1)', y: 'y (2)' }],
  ])('duplicate displayed titles get " (k)" in id order: %s', (_, stored, expected) => {
    const ids = [...new Set([...Object.keys(stored), ...Object.keys(expected)])];
    const doc = rawWork(ids, [{ id: uuid(1), chapter: ids[0] }], titles(stored));
    const view = readWorkView(doc);
    const shown = Object.fromEntries(ids.map((id) => [id, view.chapterTitles[id] ?? id]));
    expect(shown).toEqual(expected);
  });

  test('the suffix cuts a 160-unit base title and never splits a surrogate pair', () => {
    const long = 'a'.repeat(155) + '😀' + 'bbb'; // 160 units, pair at 155–156
    const view = readWorkView(rawWork(['c1', 'c2'], [{ id: uuid(1), chapter: 'c1' }], titles({ c1: long, c2: long })));
    expect(view.chapterTitles.c1).toBe('a'.repeat(155) + ' (1)');
    expect(view.chapterTitles.c2).toBe('a'.repeat(155) + ' (2)');
  });

  test('repeated chapter ids read once; chapterOrder orders known chapters and skips stale ones', () => {
    const doc = rawWork(['a', 'b', 'a', 'c', 'd'], [{ id: uuid(1), chapter: 'a' }], { chapterOrder: ['c', 'gone', 'a'] });
    expect(readWorkView(doc).chapters).toEqual(['c', 'a', 'b', 'd']);
  });

  test('scenes sort by position (missing: 1024 × index), ties by id', () => {
    const doc = rawWork(['a'], [
      { id: uuid(3), chapter: 'a' }, // 0
      { id: uuid(2), chapter: 'a', position: 2048 },
      { id: uuid(1), chapter: 'a', position: 2048 },
      { id: uuid(4), chapter: 'a', position: -5 },
    ]);
    expect(readWorkView(doc).scenes.map((s) => [s.id, s.position])).toEqual([
      [uuid(4), -5],
      [uuid(3), 0],
      [uuid(1), 2048],
      [uuid(2), 2048],
    ]);
  });

  test('only the value true counts as trashed; a trashed scene of an unlisted chapter keeps its title', () => {
    const doc = rawWork(['a'], [
      { id: uuid(1), chapter: 'a', trashed: 'yes' },
      { id: uuid(2), chapter: 'gone', trashed: true },
    ], titles({ gone: 'Ancien chapitre' }));
    const [one, two] = readWorkView(doc).scenes;
    expect(one.trashed).toBe(false);
    expect(two.chapterTitle).toBe('Ancien chapitre');
  });

  test('ids like "__proto__" are ordinary chapter ids', () => {
    const doc = rawWork(['__proto__', 'constructor'], [{ id: uuid(1), chapter: '__proto__' }], titles({ constructor: 'Deux' }));
    const view = readWorkView(doc);
    expect(Object.keys(view.chapterTitles)).toEqual(['constructor']);
    expect(view.scenes[0].chapterTitle).toBe('__proto__');
    expect(JSON.parse(JSON.stringify(view.chapterTitles))).toEqual({ constructor: 'Deux' });
  });

  const S = uuid(100);
  const T = uuid(101);
  test.each<[string, Record<string, unknown>, string]>([
    ['version 2', { [WorkKey.version]: 2 }, 'Unsupported manuscript format.'],
    ['no version', { [WorkKey.version]: undefined }, 'Unsupported manuscript format.'],
    ['a title that is not a string', { [WorkKey.title]: 3 }, 'Invalid manuscript structure.'],
    ['chapters as a plain array', { [WorkKey.chapters]: ['a'] }, 'Invalid manuscript structure.'],
    ['an invalid language', { 'details/language': 'de' }, 'MIRL_INVALID_WORK_DETAILS'],
    ['an author with a NUL', { 'details/author': 'a\0b' }, 'MIRL_INVALID_WORK_DETAILS'],
    ['a summary over 2000', { 'details/summary': 'x'.repeat(2001) }, 'MIRL_INVALID_WORK_DETAILS'],
    ['a blank chapter title', titles({ a: '  ' }), 'MIRL_INVALID_CHAPTER_TITLE'],
    ['a repeated chapterOrder entry', { chapterOrder: ['a', 'a'] }, 'MIRL_INVALID_CHAPTER_ORDER'],
    ['a chapterOrder that is not an array', { chapterOrder: 'a' }, 'MIRL_INVALID_CHAPTER_ORDER'],
    ['an unknown series kind', { 'series-kind': 'saga' }, 'MIRL_INVALID_SERIES'],
    ['a season id that is not a UUID', { 'series-kind': 'series', 'season-title/s1': 'S' }, 'MIRL_INVALID_SERIES'],
    ['a season rank that is not finite', { 'series-kind': 'series', [`season-title/${S}`]: 'S', [`season-rank/${S}`]: Infinity }, 'MIRL_INVALID_SERIES'],
    ['an episode season that is not a string', { 'series-kind': 'series', [`season-title/${S}`]: 'S', 'episode-season/a': 1 }, 'MIRL_INVALID_SERIES'],
  ])('refuses %s', (_, extra, message) => {
    const doc = rawWork(['a'], [{ id: T, chapter: 'a' }], extra);
    expect(() => readWorkView(doc)).toThrow(message);
  });

  test('refuses a scene whose text is not a text', () => {
    const doc = rawWork(['a'], [{ id: T, chapter: 'a' }]);
    ((workMap(doc).get('scenes') as Y.Array<Y.Map<unknown>>).get(0)).set('text', 'plain');
    expect(() => readWorkView(doc)).toThrow('Invalid scene text.');
  });

  test.each<[string, (card: Y.Map<unknown>) => void, string?]>([
    ['an unknown kind', (c) => c.set('kind', 'object')],
    ['archived not a boolean', (c) => c.set('archived', 1)],
    ['a text that is a string', (c) => c.set('text', '')],
    ['a key that is not a UUID', () => undefined, 'card-1'],
  ])('refuses a card with %s', (_, spoil, key = uuid(9)) => {
    const doc = rawWork(['a'], [{ id: T, chapter: 'a' }]);
    const card = new Y.Map<unknown>();
    referencesMap(doc).set(key, card);
    card.set('kind', 'note');
    card.set('title', 'Fiche');
    card.set('text', new Y.Text());
    card.set('archived', false);
    if (key === uuid(9)) expect(() => readWorkView(doc)).not.toThrow();
    spoil(card);
    expect(() => readWorkView(doc)).toThrow('MIRL_INVALID_REFERENCE');
  });
});

describe('series reading', () => {
  const [s1, s2, s3] = [uuid(0xa), uuid(0xb), uuid(0xc)];
  const series = {
    'series-kind': 'series',
    [`season-title/${s1}`]: 'Saison',
    [`season-rank/${s1}`]: 2048,
    [`season-title/${s2}`]: 'Saison',
    [`season-rank/${s2}`]: 0,
    [`season-title/${s3}`]: 'Finale', // rank absent: 0, after s2 by id
    'episode-season/c': s1,
    'episode-season/a': s3,
    'episode-season/b': uuid(0xdead), // names no season: ignored
  };

  test('orders seasons by rank then id, suffixes shared titles by id, regroups chapters', () => {
    const view = readWorkView(rawWork(['a', 'b', 'c', 'd'], [{ id: uuid(1), chapter: 'c' }], series));
    expect(view.series?.seasons).toEqual([
      { id: s2, title: 'Saison (2)' },
      { id: s3, title: 'Finale' },
      { id: s1, title: 'Saison (1)' },
    ]);
    expect({ ...view.series?.episodeSeasons }).toEqual({ a: s3, c: s1 });
    expect(view.chapters).toEqual(['a', 'c', 'b', 'd']);
    expect(view.scenes[0].chapterTitle).toBe('Saison (1) — c');
    expect(chapterLabel(view, 'a')).toBe('Finale — a');
    expect(groupBySeason(view)).toEqual([
      { id: s2, title: 'Saison (2)', chapters: [] },
      { id: s3, title: 'Finale', chapters: ['a'] },
      { id: s1, title: 'Saison (1)', chapters: ['c'] },
      { id: null, title: null, chapters: ['b', 'd'] },
    ]);
  });

  test('a dormant series reads as a plain work and is not validated', () => {
    const doc = rawWork(['a', 'b'], [{ id: uuid(1), chapter: 'a' }], { ...series, 'series-kind': 'chapters', 'season-title/bad': '' });
    const view = readWorkView(doc);
    expect(view.series).toBeUndefined();
    expect(view.chapters).toEqual(['a', 'b']);
    expect(groupBySeason(view)).toEqual([{ id: null, title: null, chapters: ['a', 'b'] }]);
  });

  test('more than 1000 seasons do not read', () => {
    const many: Record<string, unknown> = { 'series-kind': 'mini-series' };
    for (let i = 0; i < 1001; i++) many[`season-title/${uuid(i)}`] = `S${i}`;
    expect(() => readWorkView(rawWork(['a'], [{ id: uuid(1), chapter: 'a' }], many))).toThrow('MIRL_INVALID_SERIES');
    delete many[`season-title/${uuid(0)}`];
    expect(readWorkView(rawWork(['a'], [{ id: uuid(1), chapter: 'a' }], many)).series?.seasons).toHaveLength(1000);
  });
});

describe('workIdentity', () => {
  test.each<[string, Record<string, unknown>, string, string | RegExp]>([
    ['the id key', { id: uuid(7) }, uuid(1), uuid(7)],
    ['the first scene without an id key', {}, uuid(1), uuid(1)],
    ['a first scene id that is not a UUID', {}, 'scene-1', /MIRL_WORK_IDENTITY_MISSING/],
    ['an id key that is not a UUID', { id: 'ABC' }, uuid(1), /MIRL_WORK_IDENTITY_MISSING/],
  ])('%s', (_, extra, firstScene, expected) => {
    const doc = rawWork(['a'], [{ id: firstScene, chapter: 'a' }, { id: uuid(2), chapter: 'a' }], extra);
    if (expected instanceof RegExp) expect(() => workIdentity(doc)).toThrow(expected);
    else expect(workIdentity(doc)).toBe(expected);
  });

  test('a new work has its own UUID identity', () => {
    const doc = newWork();
    expect(workIdentity(doc)).toMatch(/^[0-9a-f-]{36}$/);
    expect(workIdentity(doc)).not.toBe(readWorkView(doc).scenes[0].id);
  });
});
