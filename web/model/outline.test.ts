import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { newWork, stateOf, uuid } from './fixtures';
import { applyOutline, toOutline } from './outline';
import { readWorkView } from './read';
import { createReference, renameReference, setReferenceArchived } from './references';
import { addSeason, setSeriesKind } from './series';
import { applySnapshot, toSnapshot } from './snapshot';
import { addChapter, addScene, renameChapter, setDetails, setSceneTrashed } from './structure';
import type { Outline, Snapshot } from './types';

function richWork() {
  const doc = newWork('Roman', 'Un', 'Ouverture');
  setDetails(doc, { author: 'Ada', language: 'fr' });
  const scene0 = readWorkView(doc).scenes[0].id;
  readWorkView(doc).scenes[0].text.insert(0, 'Il était une fois.');
  addChapter(doc, 'Deux');
  renameChapter(doc, 'Deux', 'Second');
  const scene1 = addScene(doc, 'Deux', 'Milieu');
  setSceneTrashed(doc, scene0, true);
  setSceneTrashed(doc, scene0, false);
  setSeriesKind(doc, 'series', 'Saison 1');
  addSeason(doc, 'Saison 2');
  const card = createReference(doc, 'character', 'Héroïne');
  return { doc, scene0, scene1, card };
}

describe('outline and snapshot', () => {
  test('an outline restore brings back the structure but leaves texts and cards', () => {
    const { doc, scene1, card } = richWork();
    const outline = toOutline(readWorkView(doc));
    const snapshotBefore = toSnapshot(readWorkView(doc));
    expect(JSON.parse(JSON.stringify(outline))).toEqual(outline);
    expect('text' in outline.scenes[0]).toBe(false);

    addChapter(doc, 'Trois');
    const late = addScene(doc, 'Trois', 'Tard');
    renameChapter(doc, 'Un', 'Premier');
    setSeriesKind(doc, 'chapters', '');
    setDetails(doc, { summary: 'Résumé' });
    readWorkView(doc).scenes.find((s) => s.id === scene1)!.text.insert(0, 'Nouveau texte.');
    renameReference(doc, card, 'Autre nom');

    applyOutline(doc, outline);
    const view = readWorkView(doc);
    expect(toOutline(view)).toEqual({ ...outline, scenes: [...outline.scenes, { id: late, chapter: 'Trois', title: 'Tard', trashed: true }] });
    expect(view.scenes.find((s) => s.id === scene1)!.text.toString()).toBe('Nouveau texte.');
    expect(view.references[0].title).toBe('Autre nom');
    expect(toSnapshot(view).scenes[0]).toEqual(snapshotBefore.scenes[0]);
  });

  test('a snapshot restore brings back texts and cards; newer cards are archived', () => {
    const { doc, scene1, card } = richWork();
    const snapshot = toSnapshot(readWorkView(doc));
    expect(snapshot.references).toEqual([{ id: card, kind: 'character', title: 'Héroïne', text: '', archived: false }]);
    const seen: unknown[] = [];
    doc.on('afterTransaction', (tr) => seen.push(tr.origin));

    readWorkView(doc).scenes.find((s) => s.id === scene1)!.text.insert(0, 'Ajout');
    readWorkView(doc).references[0].text.insert(0, 'Notes');
    setReferenceArchived(doc, card, true);
    const later = createReference(doc, 'place', 'Ville');
    seen.length = 0;
    applySnapshot(doc, snapshot);
    expect(seen).toEqual([null]);
    const after = toSnapshot(readWorkView(doc));
    expect(after.scenes).toEqual(snapshot.scenes);
    expect(after.references).toEqual([...snapshot.references!, { id: later, kind: 'place', title: 'Ville', text: '', archived: true }].sort((a, b) => (a.id < b.id ? -1 : 1)));
  });

  const base = (): { doc: Y.Doc; outline: Outline } => {
    const doc = newWork('W', 'Un', 'S');
    addChapter(doc, 'Deux');
    return { doc, outline: toOutline(readWorkView(doc)) };
  };
  test.each<[string, (o: Outline, doc: Y.Doc) => unknown, string]>([
    ['details with another key', (o) => ({ ...o, details: { title: 'x' } }), 'MIRL_INVALID_WORK_DETAILS'],
    ['a series of kind "chapters"', (o) => ({ ...o, series: { kind: 'chapters', seasons: [], episodeSeasons: {} } }), 'MIRL_INVALID_SERIES'],
    ['an episode naming an unlisted chapter', (o) => ({ ...o, series: { kind: 'series', seasons: [{ id: uuid(1), title: 'S' }], episodeSeasons: { Trois: uuid(1) } } }), 'MIRL_INVALID_SERIES'],
    ['duplicate season ids', (o) => ({ ...o, series: { kind: 'series', seasons: [{ id: uuid(1), title: 'S' }, { id: uuid(1), title: 'T' }], episodeSeasons: {} } }), 'MIRL_INVALID_SERIES'],
    ['a chapter title for an unlisted chapter', (o) => ({ ...o, chapterTitles: { Trois: 'x' } }), 'MIRL_INVALID_OUTLINE'],
    ['a title that is not a string', (o) => ({ ...o, title: null }), 'MIRL_INVALID_OUTLINE'],
    ['an unknown scene', (o) => ({ ...o, scenes: [...o.scenes, { id: uuid(5), chapter: 'Un', title: 'x', trashed: false }] }), 'MIRL_INVALID_OUTLINE'],
    ['a repeated scene', (o) => ({ ...o, scenes: [o.scenes[0], o.scenes[0]] }), 'MIRL_INVALID_OUTLINE'],
    ['repeated chapter ids', (o) => ({ ...o, chapters: ['Un', 'Un'] }), 'MIRL_INVALID_OUTLINE'],
    ['no scene', (o) => ({ ...o, scenes: [] }), 'MIRL_INVALID_OUTLINE'],
    ['an active scene of an unlisted chapter', (o) => ({ ...o, chapters: ['Deux'] }), 'MIRL_INVALID_OUTLINE'],
    ['trashed not a boolean', (o) => ({ ...o, scenes: [{ ...o.scenes[0], trashed: 0 }] }), 'MIRL_INVALID_OUTLINE'],
    ['too many chapters', (o) => ({ ...o, chapters: Array.from({ length: 2001 }, (_, i) => (i === 0 ? 'Un' : `C${i}`)) }), 'MIRL_WORK_CAPACITY'],
  ])('applyOutline refuses %s', (_, spoil, message) => {
    const { doc, outline } = base();
    const before = stateOf(doc);
    expect(() => applyOutline(doc, spoil(outline, doc) as Outline)).toThrow(message);
    expect(stateOf(doc)).toBe(before);
  });

  test.each<[string, (s: Snapshot) => unknown, string]>([
    ['a scene without its text', (s) => ({ ...s, scenes: s.scenes.map(({ text: _t, ...rest }) => rest) }), 'MIRL_INVALID_WORK_SNAPSHOT'],
    ['a card the document does not hold', (s) => ({ ...s, references: [{ id: uuid(3), kind: 'note', title: 'N', text: '', archived: false }] }), 'MIRL_INVALID_REFERENCE'],
    ['a card with a bad kind', (s) => ({ ...s, references: s.references!.map((r) => ({ ...r, kind: 'thing' })) }), 'MIRL_INVALID_REFERENCE'],
    ['an outline fault', (s) => ({ ...s, title: 5 }), 'MIRL_INVALID_OUTLINE'],
  ])('applySnapshot refuses %s', (_, spoil, message) => {
    const { doc } = richWork();
    const snapshot = toSnapshot(readWorkView(doc));
    const before = stateOf(doc);
    expect(() => applySnapshot(doc, spoil(snapshot) as Snapshot)).toThrow(message);
    expect(stateOf(doc)).toBe(before);
  });

  test('an outline without a series drops a dormant series', () => {
    const doc = newWork();
    const plain = toOutline(readWorkView(doc));
    setSeriesKind(doc, 'series', 'Saison 1');
    setSeriesKind(doc, 'chapters', '');
    applyOutline(doc, plain);
    setSeriesKind(doc, 'series', 'Nouvelle saison');
    expect(readWorkView(doc).series!.seasons.map((s) => s.title)).toEqual(['Nouvelle saison']);
  });
});

describe('reference cards', () => {
  test.each<[string, (doc: Y.Doc, id: string) => unknown, string]>([
    ['an unknown kind', (d) => createReference(d, 'object' as never, 'x'), 'MIRL_INVALID_REFERENCE'],
    ['a blank title', (d) => createReference(d, 'note', ' '), 'MIRL_INVALID_REFERENCE'],
    ['renaming to a long title', (d, id) => renameReference(d, id, 'x'.repeat(161)), 'MIRL_INVALID_REFERENCE'],
    ['renaming an unknown card', (d) => renameReference(d, uuid(1), 'x'), 'MIRL_REFERENCE_NOT_FOUND'],
    ['archiving with a non-boolean', (d, id) => setReferenceArchived(d, id, 'yes' as never), 'MIRL_INVALID_REFERENCE'],
    ['archiving an unknown card', (d) => setReferenceArchived(d, uuid(1), true), 'MIRL_REFERENCE_NOT_FOUND'],
  ])('refuses %s', (_, op, message) => {
    const doc = newWork();
    const id = createReference(doc, 'note', 'Note');
    const before = stateOf(doc);
    expect(() => op(doc, id)).toThrow(message);
    expect(stateOf(doc)).toBe(before);
  });

  test('a work holds at most 500 cards', () => {
    const doc = newWork();
    for (let i = 0; i < 500; i++) createReference(doc, 'note', `N${i}`);
    expect(() => createReference(doc, 'note', 'Une de trop')).toThrow('MIRL_INVALID_REFERENCE');
    expect(readWorkView(doc).references).toHaveLength(500);
  });

  test('cards created concurrently may merge above 500: the work still reads, but gains no card', () => {
    const a = newWork();
    for (let i = 0; i < 499; i++) createReference(a, 'note', `N${i}`);
    const b = new Y.Doc();
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a));
    createReference(a, 'place', 'Ici');
    createReference(b, 'place', 'Là');
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    expect(readWorkView(a).references).toHaveLength(501);
    expect(() => createReference(a, 'note', 'Encore')).toThrow('MIRL_INVALID_REFERENCE');
  });
});
