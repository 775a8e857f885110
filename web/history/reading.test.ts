import * as Y from 'yjs';
import { addChapter, addScene, initializeWork, readWorkView, setSceneTrashed, setSeriesKind, toSnapshot } from '../model';
import { displayLabel } from '../editor';
import type { VersionRecord } from '../storage';
import { outlineChapters, sceneEntries, versionPage, versionTitle } from './reading';
import { HISTORY_TEXTS } from './texts';

const t = HISTORY_TEXTS.fr;

describe('version pages', () => {
  const versions = Array.from({ length: 85 }, (_, i): VersionRecord => ({ id: `v${i}`, head: 85 - i, createdAt: 0, kind: 'automatic', label: '' }));
  test.each([
    [0, { page: 0, first: 1, last: 40, pages: 3 }],
    [1, { page: 1, first: 41, last: 80, pages: 3 }],
    [2, { page: 2, first: 81, last: 85, pages: 3 }],
    // A page past the end (the list shrank or a stale index) shows the last one.
    [7, { page: 2, first: 81, last: 85, pages: 3 }],
  ])('page %i', (page, expected) => {
    const shown = versionPage(versions, page);
    expect(shown).toMatchObject({ ...expected, total: 85 });
    expect(shown.items[0].id).toBe(`v${expected.first - 1}`);
  });

  test('an empty list has one empty page', () => {
    expect(versionPage([], 0)).toMatchObject({ items: [], page: 0, pages: 1, first: 0, last: 0, total: 0 });
  });

  test('a label wins over the kind name', () => {
    const v: VersionRecord = { id: 'a', head: 1, createdAt: 0, kind: 'manual', label: '' };
    expect(versionTitle(v, t)).toBe('Version conservée');
    expect(versionTitle({ ...v, label: 'Avant remplacement' }, t)).toBe('Avant remplacement');
  });
});

describe('what a version shows', () => {
  function work() {
    const doc = new Y.Doc();
    initializeWork(doc, 'Titre', 'Chapitre I', 'Première scène');
    const chapter = readWorkView(doc).chapters[0];
    const second = addScene(doc, chapter, 'Deuxième');
    const other = addChapter(doc, 'Chapitre II');
    const third = addScene(doc, other, 'Troisième');
    setSceneTrashed(doc, second, true);
    return { doc, second, third };
  }

  test('scenes follow the chapters, trashed ones are marked, and an open scene the version lacks is added', () => {
    const { doc, second } = work();
    const snapshot = toSnapshot(readWorkView(doc));
    const later = addScene(doc, readWorkView(doc).chapters[1], 'Plus tard');
    const open = readWorkView(doc).scenes.find((s) => s.id === later)!;
    const entries = sceneEntries(snapshot, open, t);
    expect(entries.map((e) => e.label)).toEqual([
      'Chapitre I · Première scène',
      'Chapitre I · Deuxième — À la corbeille à ce moment',
      'Chapitre II · Troisième',
      'Chapitre II · Plus tard — Cette scène n’existait pas à ce moment.',
    ]);
    expect(entries.find((e) => e.id === second)!.text).toBe('');
    expect(entries.at(-1)!.text).toBeNull();
    // A scene the version holds is not added twice.
    expect(sceneEntries(snapshot, readWorkView(doc).scenes[0], t)).toHaveLength(3);
  });

  test('names read by the label rule given, in the picker and the outline', () => {
    const doc = new Y.Doc();
    initializeWork(doc, 'Titre', 'II', 'Scene 3');
    const later = addScene(doc, readWorkView(doc).chapters[0], '4');
    const snapshot = toSnapshot(readWorkView(doc));
    setSceneTrashed(doc, later, true);
    const show = (name: string, kind: 'chapter' | 'episode' | 'scene') => displayLabel(name, kind, 'fr');
    expect(sceneEntries(snapshot, null, t, show).map((e) => e.label)).toEqual(['Chapitre II · Scène 3', 'Chapitre II · Scène 4']);
    expect(outlineChapters(snapshot, show).map((c) => [c.label, c.scenes])).toEqual([['Chapitre II', ['Scène 3', 'Scène 4']]]);
    setSeriesKind(doc, 'series', 'Saison 1');
    expect(outlineChapters(toSnapshot(readWorkView(doc)), show)[0].label).toBe('Saison 1 — Épisode II');
  });

  test('chapters carry their season and list only active scenes', () => {
    const { doc } = work();
    setSeriesKind(doc, 'series', 'Saison 1');
    const snapshot = toSnapshot(readWorkView(doc));
    expect(outlineChapters(snapshot).map((c) => [c.label, c.scenes])).toEqual([
      ['Saison 1 — Chapitre I', ['Première scène']],
      ['Saison 1 — Chapitre II', ['Troisième']],
    ]);
    expect(sceneEntries(snapshot, null, t)[0].label).toBe('Saison 1 — Chapitre I · Première scène');
  });
});
