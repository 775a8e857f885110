import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { checkCapacity } from './capacity';
import { newWork, rawWork, stateOf, titles, uuid } from './fixtures';
import { Origin } from './layout';
import { readWorkView } from './read';
import { setSeriesKind, addSeason } from './series';
import { applyOutline, toOutline } from './outline';
import {
  addChapter,
  addScene,
  renameChapter,
  renameScene,
  renameWork,
  setDetails,
  setSceneTrashed,
  startScene,
} from './structure';

function origins(doc: Y.Doc): unknown[] {
  const seen: unknown[] = [];
  doc.on('afterTransaction', (tr) => seen.push(tr.origin));
  return seen;
}

describe('chapter ids', () => {
  test('a title that is the chapter of a trashed scene only gets a "chapter:" id', () => {
    const doc = rawWork(['Actif'], [
      { id: uuid(1), chapter: 'Actif' },
      { id: uuid(2), chapter: 'Prologue', trashed: true },
    ]);
    const id = addChapter(doc, '  Prologue ');
    expect(id).toMatch(/^chapter:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    const view = readWorkView(doc);
    expect(view.chapters).toEqual(['Actif', id]);
    expect(view.chapterTitles[id]).toBe('Prologue');
  });

  test('a free title is its own id, and a renamed chapter frees its old title but not its id', () => {
    const doc = newWork();
    expect(addChapter(doc, 'Chapitre II')).toBe('Chapitre II');
    renameChapter(doc, 'Chapitre II', 'Épilogue');
    const id = addChapter(doc, 'Chapitre II');
    expect(id.startsWith('chapter:')).toBe(true);
    expect(readWorkView(doc).chapterTitles).toMatchObject({ 'Chapitre II': 'Épilogue', [id]: 'Chapitre II' });
  });

  test('an id whose old keys survive an outline restore is not reused', () => {
    const doc = newWork();
    addChapter(doc, 'Vide');
    renameChapter(doc, 'Vide', 'Titre ancien');
    const outline = toOutline(readWorkView(doc));
    applyOutline(doc, { ...outline, chapters: ['Chapitre I'], chapterTitles: undefined });
    // "Vide" is listed nowhere and named by no scene, yet its title key remains.
    const id = addChapter(doc, 'Vide');
    expect(id.startsWith('chapter:')).toBe(true);
    expect(readWorkView(doc).chapterTitles[id]).toBe('Vide');
  });
});

describe('structure operations', () => {
  test('addScene appends after the largest position, with the default title, origin "structure"', () => {
    const doc = rawWork(['a'], [{ id: uuid(1), chapter: 'a', position: 5000 }, { id: uuid(2), chapter: 'a' }]);
    const seen = origins(doc);
    const id = addScene(doc, 'a', '   ');
    const scene = readWorkView(doc).scenes.find((s) => s.id === id)!;
    expect([scene.title, scene.position, scene.trashed, scene.text.toString()]).toEqual(['Nouvelle scène', 6024, false, '']);
    expect(seen).toEqual([Origin.structure]);
  });

  test('addChapter puts the chapter in the first season by default, none with null', () => {
    const doc = newWork();
    setSeriesKind(doc, 'series', 'Saison 1');
    const s2 = addSeason(doc, 'Saison 2');
    const first = readWorkView(doc).series!.seasons[0].id;
    const a = addChapter(doc, 'A');
    const b = addChapter(doc, 'B', s2);
    const c = addChapter(doc, 'C', null);
    const view = readWorkView(doc);
    expect({ ...view.series!.episodeSeasons }).toEqual({ 'Chapitre I': first, [a]: first, [b]: s2 });
    expect(view.chapters).toEqual(['Chapitre I', 'A', 'B', c]);
    expect(() => addChapter(doc, 'D', uuid(5))).toThrow('MIRL_INVALID_SEASON');
  });

  test('renameChapter writes the title key even when it equals the id', () => {
    const doc = rawWork(['x', 'y'], [{ id: uuid(1), chapter: 'x' }], titles({ x: 'y' }));
    // Displayed "y (1)" and "y (2)": renaming x to its own id is free.
    renameChapter(doc, 'x', 'x');
    expect(readWorkView(doc).chapterTitles).toEqual({});
    expect(() => renameChapter(doc, 'x', 'y')).toThrow('Choose a unique chapter title.');
  });

  test('renames of scenes and of the work use the null origin, trim and cut to 160', () => {
    const doc = newWork();
    const seen = origins(doc);
    const scene = readWorkView(doc).scenes[0].id;
    renameScene(doc, scene, `  ${'s'.repeat(200)} `);
    renameWork(doc, ' Titre ');
    renameWork(doc, '   ');
    renameScene(doc, scene, '');
    expect(seen).toEqual([null, null]);
    const view = readWorkView(doc);
    expect([view.title, view.scenes[0].title]).toEqual(['Titre', 's'.repeat(160)]);
  });

  test('setDetails writes only the given keys that change, origin "details"', () => {
    const doc = newWork();
    setDetails(doc, { author: 'Ada', language: 'fr' });
    const seen = origins(doc);
    const before = stateOf(doc);
    setDetails(doc, { author: 'Ada' });
    expect(stateOf(doc)).toBe(before);
    setDetails(doc, { summary: '' });
    expect(readWorkView(doc).details).toEqual({ author: 'Ada', summary: '', language: 'fr' });
    expect(seen.at(-1)).toBe(Origin.details);
  });

  test('trashing keeps one active scene; trashing one of two succeeds', () => {
    const doc = newWork();
    const [first] = readWorkView(doc).scenes;
    expect(() => setSceneTrashed(doc, first.id, true)).toThrow('Keep at least one active scene.');
    const second = addScene(doc, 'Chapitre I', 'Deux');
    setSceneTrashed(doc, first.id, true);
    expect(() => setSceneTrashed(doc, second, true)).toThrow('Keep at least one active scene.');
    setSceneTrashed(doc, first.id, true); // already in the trash: nothing to do
    expect(readWorkView(doc).scenes.map((s) => s.trashed)).toEqual([true, false]);
  });

  test('restoring a trashed scene of a chapter an outline restore removed lists it again at the end', () => {
    const doc = newWork();
    addChapter(doc, 'Deux');
    const gone = addScene(doc, 'Deux', 'Partie');
    addChapter(doc, 'Trois');
    const outline = toOutline(readWorkView(doc));
    applyOutline(doc, {
      ...outline,
      chapters: ['Chapitre I', 'Trois'],
      scenes: outline.scenes.filter((s) => s.id !== gone),
    });
    expect(readWorkView(doc).scenes.find((s) => s.id === gone)?.trashed).toBe(true);
    setSceneTrashed(doc, gone, false);
    const view = readWorkView(doc);
    expect(view.chapters).toEqual(['Chapitre I', 'Trois', 'Deux']);
    expect(view.scenes.find((s) => s.id === gone)).toMatchObject({ trashed: false, chapterTitle: 'Deux' });
  });

  test('startScene adds to the first chapter, or creates "<label> I" when no chapter is listed', () => {
    const doc = newWork();
    expect(() => startScene(doc, 'Chapitre', ' ')).toThrow('Choose a scene title.');
    const id = startScene(doc, 'Chapitre', 'Reprise');
    expect(readWorkView(doc).scenes.find((s) => s.id === id)?.chapter).toBe('Chapitre I');

    const empty = rawWork([], [{ id: uuid(1), chapter: 'old', trashed: true }]);
    const fresh = startScene(empty, 'Chapter', 'Again');
    const view = readWorkView(empty);
    expect(view.chapters).toEqual(['Chapter I']);
    expect(view.scenes.find((s) => s.id === fresh)).toMatchObject({ chapter: 'Chapter I', title: 'Again', trashed: false });
  });
});

describe('refused operations change nothing', () => {
  const cases: [string, (doc: Y.Doc, scene: string) => unknown, string][] = [
    ['addScene to an unknown chapter', (d) => addScene(d, 'Nope', 'x'), 'Chapter not found.'],
    ['addChapter with a duplicate title', (d) => addChapter(d, ' Chapitre I '), 'Choose a unique chapter title.'],
    ['addChapter with a blank title', (d) => addChapter(d, '  '), 'Choose a unique chapter title.'],
    ['addChapter over 160 units', (d) => addChapter(d, 'x'.repeat(161)), 'Choose a unique chapter title.'],
    ['renameChapter unknown', (d) => renameChapter(d, 'Nope', 'x'), 'Chapter not found.'],
    ['renameScene unknown', (d) => renameScene(d, uuid(1), 'x'), 'Scene not found.'],
    ['setDetails with another key', (d) => setDetails(d, { title: 'x' } as never), 'MIRL_INVALID_WORK_DETAILS'],
    ['setDetails with a bad language', (d) => setDetails(d, { author: 'A', language: 'de' } as never), 'MIRL_INVALID_WORK_DETAILS'],
    ['setSceneTrashed unknown', (d) => setSceneTrashed(d, uuid(1), true), 'Scene not found.'],
    ['trashing the last active scene', (d, s) => setSceneTrashed(d, s, true), 'Keep at least one active scene.'],
  ];
  test.each(cases)('%s', (_, op, message) => {
    const doc = newWork();
    const scene = readWorkView(doc).scenes[0].id;
    const before = stateOf(doc);
    expect(() => op(doc, scene)).toThrow(message);
    expect(stateOf(doc)).toBe(before);
  });
});

describe('capacity', () => {
  const view = (chapters: number, scenes: number) =>
    ({ chapters: Array.from({ length: chapters }, (_, i) => `c${i}`), scenes: new Array(scenes) }) as never;
  test.each([
    [[10, 10], [2000, 10000], true],
    [[10, 10], [2001, 10], false],
    [[10, 10], [10, 10001], false],
    [[2001, 10], [2001, 10], true],
    [[2001, 10], [2000, 10], true],
    [[2001, 10], [2002, 10], false],
    [[10, 10500], [11, 10499], true],
    [[10, 10500], [10, 10501], false],
  ])('current %j, proposed %j: accepted %s', ([c, s], [pc, ps], ok) => {
    const check = () => checkCapacity(view(c, s), { chapters: pc, scenes: ps });
    if (ok) expect(check).not.toThrow();
    else expect(check).toThrow('MIRL_WORK_CAPACITY');
  });

  test('a merged work above 2000 chapters is still edited and loses chapters but cannot gain one', () => {
    const ids = Array.from({ length: 2001 }, (_, i) => `C${i}`);
    const doc = rawWork(ids, [{ id: uuid(1), chapter: 'C0' }]);
    expect(() => addChapter(doc, 'Encore')).toThrow('MIRL_WORK_CAPACITY');
    addScene(doc, 'C0', 'Toujours possible');
    const outline = toOutline(readWorkView(doc));
    applyOutline(doc, { ...outline, chapters: ids.slice(0, 1500) });
    expect(readWorkView(doc).chapters).toHaveLength(1500);
  });
});
