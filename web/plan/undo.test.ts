import { moveChapter, moveScene, renameChapter } from '../model';
import { shape } from './fixtures';
import { writerWith } from '../writer/testing';
import { createPlanUndo } from './undo';

describe('plan undo', () => {
  test('each move is one step; three undos give back the first order, renames stay', async () => {
    const writer = await writerWith([
      ['Un', ['a', 'b']],
      ['Deux', ['c']],
      ['Trois', []],
    ]);
    const undo = createPlanUndo(writer.doc);
    const start = shape(writer);
    const view = writer.work;
    const [one, two, three] = view.chapters;
    const a = view.scenes.find((s) => s.title === 'a')!.id;
    moveScene(writer.doc, a, two, null);
    moveChapter(writer.doc, three, one);
    renameChapter(writer.doc, two, 'Deuxième');
    moveScene(writer.doc, a, three, null);
    expect(undo.undoStack.length).toBe(3);
    undo.undo();
    undo.undo();
    undo.undo();
    expect(undo.undoStack.length).toBe(0);
    expect(shape(writer)).toEqual(start.map((line) => line.replace('Deux:', 'Deuxième:')));
    undo.destroy();
  });
});
