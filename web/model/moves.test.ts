import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { newWork, stateOf } from './fixtures';
import { Origin } from './layout';
import { moveChapter, moveScene, moveSeason } from './moves';
import { readWorkView } from './read';
import { addSeason, setEpisodeSeason, setSeriesKind, stepSeason } from './series';
import { addChapter, addScene, setSceneTrashed } from './structure';

/** A series: season S1 holds A, B, C; season S2 holds D, E; F is unassigned. */
function seriesWork() {
  const doc = newWork('Série', 'A', 'a1');
  setSeriesKind(doc, 'series', 'S1');
  const s1 = readWorkView(doc).series!.seasons[0].id;
  const s2 = addSeason(doc, 'S2');
  addChapter(doc, 'B');
  addChapter(doc, 'C');
  addChapter(doc, 'D', s2);
  addChapter(doc, 'E', s2);
  addChapter(doc, 'F', null);
  return { doc, s1, s2 };
}

describe('moveChapter', () => {
  test.each<[string, string | null, string[]]>([
    ['C', 'A', ['C', 'A', 'B', 'D', 'E', 'F']],
    ['A', null, ['B', 'C', 'A', 'D', 'E', 'F']],
    ['E', 'D', ['A', 'B', 'C', 'E', 'D', 'F']],
  ])('moves %s before %s within its season', (chapter, before, order) => {
    const { doc } = seriesWork();
    moveChapter(doc, chapter, before);
    expect(readWorkView(doc).chapters).toEqual(order);
  });

  test('refuses a target in another group and writes nothing for an unchanged order', () => {
    const { doc } = seriesWork();
    const before = stateOf(doc);
    expect(() => moveChapter(doc, 'A', 'D')).toThrow('MIRL_INVALID_CHAPTER_MOVE');
    expect(() => moveChapter(doc, 'A', 'F')).toThrow('MIRL_INVALID_CHAPTER_MOVE');
    expect(() => moveChapter(doc, 'Z', null)).toThrow('Chapter not found.');
    expect(() => moveChapter(doc, 'A', 'Z')).toThrow('Chapter not found.');
    moveChapter(doc, 'C', null);
    moveChapter(doc, 'A', 'B');
    moveChapter(doc, 'F', null);
    expect(stateOf(doc)).toBe(before);
  });

  test('a chapter moved in a plain work writes chapterOrder under "plan-move"', () => {
    const doc = newWork('P', 'Un', 's');
    addChapter(doc, 'Deux');
    const seen: unknown[] = [];
    doc.on('afterTransaction', (tr) => seen.push(tr.origin));
    moveChapter(doc, 'Deux', 'Un');
    expect(readWorkView(doc).chapters).toEqual(['Deux', 'Un']);
    expect(seen).toEqual([Origin.planMove]);
  });
});

describe('moveScene', () => {
  function work() {
    const doc = newWork('W', 'Un', 's0');
    const s0 = readWorkView(doc).scenes[0].id;
    const s1 = addScene(doc, 'Un', 's1');
    const s2 = addScene(doc, 'Un', 's2');
    addChapter(doc, 'Deux');
    const t0 = addScene(doc, 'Deux', 't0');
    return { doc, s0, s1, s2, t0 };
  }
  const order = (doc: Y.Doc, chapter: string) =>
    readWorkView(doc).scenes.filter((s) => s.chapter === chapter && !s.trashed).map((s) => s.title);

  test('reorders within a chapter and renumbers it 1024 × index', () => {
    const { doc, s0, s2 } = work();
    moveScene(doc, s2, 'Un', s0);
    expect(order(doc, 'Un')).toEqual(['s2', 's0', 's1']);
    expect(readWorkView(doc).scenes.filter((s) => s.chapter === 'Un').map((s) => s.position)).toEqual([0, 1024, 2048]);
  });

  test('moves into another chapter; the source keeps its positions', () => {
    const { doc, s1, t0 } = work();
    const before = readWorkView(doc).scenes.filter((s) => s.chapter === 'Un' && s.id !== s1).map((s) => s.position);
    moveScene(doc, s1, 'Deux', t0);
    expect(order(doc, 'Deux')).toEqual(['s1', 't0']);
    expect(readWorkView(doc).scenes.filter((s) => s.chapter === 'Un').map((s) => s.position)).toEqual(before);
  });

  test('refusals and no-ops', () => {
    const { doc, s0, s1, s2, t0 } = work();
    setSceneTrashed(doc, s2, true);
    const before = stateOf(doc);
    expect(() => moveScene(doc, s2, 'Un', null)).toThrow('Scene not found.');
    expect(() => moveScene(doc, s0, 'Trois', null)).toThrow('Chapter not found.');
    expect(() => moveScene(doc, s0, 'Deux', s1)).toThrow('MIRL_INVALID_SCENE_MOVE');
    expect(() => moveScene(doc, s0, 'Un', s2)).toThrow('MIRL_INVALID_SCENE_MOVE');
    moveScene(doc, s1, 'Un', null);
    moveScene(doc, s0, 'Un', s1);
    moveScene(doc, t0, 'Deux', t0);
    expect(stateOf(doc)).toBe(before);
  });
});

describe('seasons', () => {
  test('moveSeason equals single steps: every season ranked 1024 × index', () => {
    const { doc, s1, s2 } = seriesWork();
    const s3 = addSeason(doc, 'S3');
    moveSeason(doc, s3, s1);
    expect(readWorkView(doc).series!.seasons.map((s) => s.title)).toEqual(['S3', 'S1', 'S2']);
    const stepped = seriesWork();
    const t3 = addSeason(stepped.doc, 'S3');
    stepSeason(stepped.doc, t3, -1);
    stepSeason(stepped.doc, t3, -1);
    stepSeason(stepped.doc, t3, -1); // at the top: nothing happens
    expect(readWorkView(stepped.doc).series!.seasons.map((s) => s.title)).toEqual(['S3', 'S1', 'S2']);
    expect(readWorkView(doc).chapters).toEqual(['A', 'B', 'C', 'D', 'E', 'F']);
    moveSeason(doc, s2, s3);
    expect(readWorkView(doc).chapters).toEqual(['D', 'E', 'A', 'B', 'C', 'F']);
    expect(() => moveSeason(doc, s2, 'nope')).toThrow('Season not found.');
    expect(() => stepSeason(doc, s2, 2)).toThrow('MIRL_INVALID_SEASON');
  });

  test('setEpisodeSeason needs a series, a listed chapter and an existing season', () => {
    const { doc, s2 } = seriesWork();
    setEpisodeSeason(doc, 'A', s2);
    expect(readWorkView(doc).chapters).toEqual(['B', 'C', 'A', 'D', 'E', 'F']); // work order kept within S2
    expect(() => setEpisodeSeason(doc, 'Z', s2)).toThrow('MIRL_INVALID_EPISODE');
    expect(() => setEpisodeSeason(doc, 'A', 'nope')).toThrow('MIRL_INVALID_EPISODE');
    expect(() => setEpisodeSeason(newWork(), 'Chapitre I', s2)).toThrow('MIRL_NOT_SERIES');
  });
});
