import { describe, expect, test } from 'vitest';
import { newWork, rawWork, stateOf, uuid } from './fixtures';
import { readWorkView } from './read';
import { addSeason, renameSeason, setSeriesKind } from './series';
import { addChapter } from './structure';

describe('series kind', () => {
  test('the first switch creates one season holding every chapter; going back keeps it dormant', () => {
    const doc = newWork();
    addChapter(doc, 'Chapitre II');
    setSeriesKind(doc, 'mini-series', ' Saison 1 ');
    const on = readWorkView(doc).series!;
    expect(on.kind).toBe('mini-series');
    expect(on.seasons.map((s) => s.title)).toEqual(['Saison 1']);
    expect(Object.keys(on.episodeSeasons)).toEqual(['Chapitre I', 'Chapitre II']);
    const s2 = addSeason(doc, 'Saison 2');

    setSeriesKind(doc, 'chapters', 'ignored');
    expect(readWorkView(doc).series).toBeUndefined();
    addChapter(doc, 'Chapitre III'); // no season applies while dormant

    setSeriesKind(doc, 'series', 'not used again');
    const back = readWorkView(doc).series!;
    expect(back.seasons).toEqual([...on.seasons, { id: s2, title: 'Saison 2' }]);
    expect({ ...back.episodeSeasons }).toEqual({ ...on.episodeSeasons });
  });

  test.each<[string, () => void]>([
    ['an unknown kind', () => setSeriesKind(newWork(), 'saga' as never, 'S')],
    ['a blank first season title', () => setSeriesKind(newWork(), 'series', '  ')],
    [
      'dormant seasons that would not read',
      () => setSeriesKind(rawWork(['a'], [{ id: uuid(1), chapter: 'a' }], { 'season-title/not-a-uuid': 'S' }), 'series', 'S'),
    ],
  ])('refuses %s with MIRL_INVALID_SERIES', (_, op) => {
    expect(op).toThrow('MIRL_INVALID_SERIES');
  });

  test('season titles are unique and at most 250 are created', () => {
    const doc = newWork();
    expect(() => addSeason(doc, 'S')).toThrow('MIRL_NOT_SERIES');
    setSeriesKind(doc, 'series', 'S0');
    for (let i = 1; i < 250; i++) addSeason(doc, `S${i}`);
    const before = stateOf(doc);
    expect(() => addSeason(doc, 'S250')).toThrow('MIRL_INVALID_SEASON');
    expect(stateOf(doc)).toBe(before);
    const seasons = readWorkView(doc).series!.seasons;
    expect(() => renameSeason(doc, seasons[0].id, 'S1')).toThrow('MIRL_INVALID_SEASON');
    expect(() => renameSeason(doc, uuid(1), 'Neuf')).toThrow('MIRL_INVALID_SEASON');
    renameSeason(doc, seasons[0].id, 'Prologue');
    expect(readWorkView(doc).series!.seasons[0].title).toBe('Prologue');
  });
});
