import { addScene } from '../model';
import { memoryJournal, writerWith } from '../writer/testing';
import { PlanCode } from './errors';
import { changeStructureKind } from './structure-kind';

const texts = { label: 'Organisation de l’ouvrage', firstSeason: 'Saison 1' };

describe('changeStructureKind', () => {
  test('keeps a manual version, makes one season of every chapter, and dormant seasons come back', async () => {
    const journal = memoryJournal();
    const writer = await writerWith([['Un', ['a']], ['Deux', ['b']]], journal);
    await changeStructureKind(writer, 'series', texts, () => true);
    expect(journal.marks).toEqual([{ kind: 'manual', label: 'Organisation de l’ouvrage' }]);
    const series = writer.work.series!;
    expect(series.seasons.map((s) => s.title)).toEqual(['Saison 1']);
    expect(Object.values(series.episodeSeasons)).toEqual([series.seasons[0].id, series.seasons[0].id]);
    await changeStructureKind(writer, 'chapters', texts, () => true);
    expect(writer.work.series).toBeUndefined();
    await changeStructureKind(writer, 'mini-series', texts, () => true);
    expect(writer.work.series).toEqual({ ...series, kind: 'mini-series' });
    expect(writer.state).toBe('saved');
  });

  test.each([
    ['a change arrives while the version is kept', true, (w: { doc: import('yjs').Doc; work: import('../model').WorkView }) => addScene(w.doc, w.work.chapters[0], 'distante')],
    ['the control went away meanwhile', false, () => undefined],
  ])('refuses when %s', async (_, shown, during) => {
    const journal = memoryJournal();
    const writer = await writerWith([['Un', ['a']]], journal);
    journal.onMark = () => void during(writer);
    await expect(changeStructureKind(writer, 'series', texts, () => shown)).rejects.toThrow(PlanCode.changedDuringStructure);
    expect(writer.work.series).toBeUndefined();
  });

  test('a failed save after the change fails with the save error', async () => {
    const journal = memoryJournal();
    const writer = await writerWith([['Un', ['a']]], journal);
    journal.onMark = () => (journal.failAppends = true);
    await expect(changeStructureKind(writer, 'series', texts, () => true)).rejects.toThrow('disk full');
  });
});
