import * as Y from 'yjs';
import type { SceneView, WorkView } from '../model';
import { openingParts, sceneNeighbours } from './scene-order';

function scene(id: string, chapter: string, position: number, trashed = false): SceneView {
  return { id, chapter, chapterTitle: chapter, title: id, text: new Y.Text(), trashed, position };
}

// Chapter "a" holds only a trashed scene; scenes are listed by position, not by chapter.
const work: WorkView = {
  title: 'Le Large',
  details: { author: 'Anne' },
  references: [],
  chapters: ['a', 'b', 'c'],
  chapterTitles: Object.assign(Object.create(null), { b: 'II', c: 'Retour' }),
  scenes: [scene('s0', 'a', 1, true), scene('s5', 'c', 2), scene('s3', 'b', 3), scene('s4', 'b', 4), scene('x', 'gone', 5)],
};

describe('openingParts', () => {
  it.each([
    ['s3', { titlePage: { title: 'Le Large', author: 'Anne' }, chapterTitle: 'II', sceneBreak: false }],
    ['s4', { titlePage: null, chapterTitle: null, sceneBreak: true }],
    ['s5', { titlePage: null, chapterTitle: 'Retour', sceneBreak: false }],
  ])('%s', (id, parts) => {
    expect(openingParts(work, id)).toEqual(parts);
  });

  it('has no author line without an author, and nothing for a trashed scene', () => {
    expect(openingParts({ ...work, details: { author: '' } }, 's3')?.titlePage).toEqual({ title: 'Le Large', author: null });
    expect(openingParts(work, 's0')).toBeNull();
  });
});

describe('sceneNeighbours', () => {
  it.each([
    ['s3', null, 's4'],
    ['s4', 's3', 's5'],
    ['s5', 's4', null],
    ['s0', null, null],
  ])('%s', (id, previous, next) => {
    const n = sceneNeighbours(work, id);
    expect([n.previous?.id ?? null, n.next?.id ?? null]).toEqual([previous, next]);
  });
});
