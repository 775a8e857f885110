import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { newWork, rawWork, uuid } from './fixtures';
import { SceneKey, WorkKey, workMap } from './layout';
import { moveScene } from './moves';
import { readWorkView } from './read';
import { readWorkStateFully } from './read-steps';
import { addScene, renameChapter, renameScene, setSceneTrashed } from './structure';

// The kept state is compared with a full read at every step of the
// randomized merges; these cases pin the moments a read can come at.

function sceneArray(doc: Y.Doc): Y.Array<Y.Map<unknown>> {
  return workMap(doc).get(WorkKey.scenes) as Y.Array<Y.Map<unknown>>;
}

describe('reading a work kept in step with its document', () => {
  test('an observer of the document reads the change it is told about', () => {
    const doc = newWork();
    readWorkView(doc);
    const seen: string[][] = [];
    sceneArray(doc).observeDeep(() => seen.push(readWorkView(doc).scenes.map((s) => s.title)));
    addScene(doc, 'Chapitre I', 'Deuxième');
    renameScene(doc, readWorkView(doc).scenes[0].id, 'Renommée');
    expect(seen).toEqual([
      ['Première scène', 'Deuxième'],
      ['Renommée', 'Deuxième'],
    ]);
  });

  test('a read inside a transaction sees the changes made so far in it', () => {
    const doc = newWork();
    readWorkView(doc);
    doc.transact(() => {
      (sceneArray(doc).get(0) as Y.Map<unknown>).set(SceneKey.title, 'Dedans');
      expect(readWorkView(doc).scenes[0].title).toBe('Dedans');
    });
    expect(readWorkView(doc).scenes[0].title).toBe('Dedans');
  });

  test('a scene made unreadable then mended reads as a full read does each time', () => {
    const doc = rawWork(['A'], [
      { id: uuid(1), chapter: 'A', position: 0 },
      { id: uuid(2), chapter: 'A', position: 1024 },
    ]);
    expect(readWorkView(doc).scenes).toHaveLength(2);
    const second = sceneArray(doc).get(1) as Y.Map<unknown>;
    second.set(SceneKey.text, 'plain string');
    expect(() => readWorkView(doc)).toThrow('Invalid scene text.');
    expect(() => readWorkView(doc)).toThrow('Invalid scene text.');
    second.set(SceneKey.text, new Y.Text('de nouveau'));
    expect(readWorkView(doc).scenes.map((s) => s.text.toString())).toEqual(['', 'de nouveau']);
  });

  test('a remote scene that repeats an id keeps the first one, as a full read does', () => {
    const doc = rawWork(['A'], [{ id: uuid(1), chapter: 'A', position: 0 }]);
    readWorkView(doc);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
    copy.transact(() => {
      const m = new Y.Map<unknown>();
      sceneArray(copy).push([m]);
      m.set(SceneKey.id, uuid(1));
      m.set(SceneKey.chapter, 'A');
      m.set(SceneKey.title, 'Double');
      m.set(SceneKey.text, new Y.Text());
      m.set(SceneKey.position, 2048);
    });
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(copy, Y.encodeStateVector(doc)));
    const view = readWorkView(doc);
    expect(view.scenes.map((s) => s.title)).toEqual([readWorkView(copy).scenes[0].title, 'Double']);
    expect(() => renameScene(doc, uuid(1), 'X')).not.toThrow();
    expect(readWorkView(doc).scenes[0].title).toBe('X');
  });

  // A few changed scenes are placed one by one in the sorted list, many by one
  // sort: each way must give the order and titles of a full read.
  test.each([
    ['one scene moved to the front, the chapter renumbered', (doc: Y.Doc, ids: string[]) => moveScene(doc, ids[ids.length - 1], 'A', ids[0])],
    ['one scene moved near the end', (doc: Y.Doc, ids: string[]) => moveScene(doc, ids[0], 'A', ids[ids.length - 1])],
    ['a scene moved to another chapter', (doc: Y.Doc, ids: string[]) => moveScene(doc, ids[40], 'B', null)],
    ['the chapter of every scene renamed', (doc: Y.Doc) => renameChapter(doc, 'A', 'Acte premier')],
    ['scenes trashed and added in one go', (doc: Y.Doc, ids: string[]) => doc.transact(() => {
      setSceneTrashed(doc, ids[3], true);
      setSceneTrashed(doc, ids[90], true);
    })],
    ['a scene added after many', (doc: Y.Doc) => addScene(doc, 'B', 'Dernière')],
  ])('%s reads as a full read does', (_, change) => {
    const scenes = Array.from({ length: 100 }, (_, i) => ({ id: uuid(i + 1), chapter: 'A', title: `S${i}`, position: 1024 * i }));
    const doc = rawWork(['A', 'B'], [...scenes, { id: uuid(500), chapter: 'B', position: 0 }]);
    const ids = readWorkView(doc).scenes.filter((s) => s.chapter === 'A').map((s) => s.id);
    change(doc, ids);
    const shape = (v: ReturnType<typeof readWorkView>) => v.scenes.map((s) => [s.id, s.chapter, s.chapterTitle, s.position, s.trashed, s.title]);
    expect(shape(readWorkView(doc))).toEqual(shape(readWorkStateFully(doc).view));
    // And the next change patches the state the first one left.
    moveScene(doc, ids[50], 'A', ids[10]);
    expect(shape(readWorkView(doc))).toEqual(shape(readWorkStateFully(doc).view));
  });
});
