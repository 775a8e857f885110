import { describe, expect, test } from 'vitest';
import { newWork } from './fixtures';
import { checkManuscript, toManuscript } from './manuscript';
import { escapeMarkdownText, toMarkdown } from './markdown';
import { readWorkView } from './read';
import { addSeason, setSeriesKind } from './series';
import { addChapter, addScene, setSceneTrashed } from './structure';
import type { Manuscript } from './types';
import { countWords } from './words';

describe('Markdown escape', () => {
  test.each([
    ['## titre', '\\## titre'],
    ['\\\\# titre', '\\\\\\# titre'],
    ['#### quatre', '#### quatre'],
    ['#\ttab', '\\#\ttab'],
    ['###sans espace', '###sans espace'],
    ['texte # pas en tête', 'texte # pas en tête'],
    ['un\n# deux\r\n## trois', 'un\n\n\\# deux\r\n\n\\## trois'],
    ['', ''],
  ])('%j → %j', (text, expected) => {
    expect(escapeMarkdownText(text)).toBe(expected);
  });
});

function seriesWork() {
  const doc = newWork('Saga', 'Pilote', 'Ouverture');
  const view = readWorkView(doc);
  view.scenes[0].text.insert(0, 'Ligne\n## pas un titre');
  setSeriesKind(doc, 'series', 'Saison 1');
  const s2 = addSeason(doc, 'Saison 2');
  addChapter(doc, 'Final', s2);
  const gone = addScene(doc, 'Final', 'Coupée');
  addChapter(doc, 'Vide', null);
  setSceneTrashed(doc, gone, true);
  return doc;
}

describe('derived forms', () => {
  test('toMarkdown writes headings, labels with season prefix, escaped active scenes only', () => {
    expect(toMarkdown(readWorkView(seriesWork()))).toBe(
      [
        '<!-- MIRL manuscript format 1 -->',
        '# Saga',
        '',
        '## Saison 1 — Pilote',
        '',
        '### Ouverture',
        '',
        'Ligne\n\n\\## pas un titre',
        '',
        '## Saison 2 — Final',
        '',
        '## Vide',
        '',
      ].join('\n'),
    );
  });

  test('toManuscript lists chapters with labels, active scenes, and season titles', () => {
    expect(toManuscript(readWorkView(seriesWork()))).toEqual({
      title: 'Saga',
      chapters: [
        { title: 'Saison 1 — Pilote', scenes: [{ title: 'Ouverture', text: 'Ligne\n## pas un titre' }] },
        { title: 'Saison 2 — Final', scenes: [] },
        { title: 'Vide', scenes: [] },
      ],
      series: { kind: 'series', seasons: ['Saison 1', 'Saison 2'] },
    });
  });

  test('toManuscript stops past 8,388,608 characters, trashed texts not counted', () => {
    const doc = newWork('T', 'C', 'S'); // 3 characters of titles
    const [first] = readWorkView(doc).scenes;
    first.text.insert(0, 'x'.repeat(8_388_605));
    expect(() => toManuscript(readWorkView(doc))).not.toThrow();
    const big = addScene(doc, 'C', 'B');
    readWorkView(doc).scenes.find((s) => s.id === big)!.text.insert(0, 'y'.repeat(100));
    expect(() => toManuscript(readWorkView(doc))).toThrow('MIRL_EXPORT_LIMIT');
    setSceneTrashed(doc, big, true);
    expect(() => toManuscript(readWorkView(doc))).not.toThrow();
  });

  test.each<[string, Manuscript, string]>([
    ['season titles counted', { title: 'x'.repeat(8_388_600), chapters: [], series: { kind: 'series', seasons: ['123456789'] } }, 'MIRL_EXPORT_LIMIT'],
    ['a blank season title', { title: 'T', chapters: [], series: { kind: 'series', seasons: [' '] } }, 'MIRL_INVALID_SERIES'],
    ['10001 chapters', { title: 'T', chapters: Array.from({ length: 10001 }, () => ({ title: 'c', scenes: [] })) }, 'MIRL_EXPORT_LIMIT'],
  ])('checkManuscript refuses %s', (_, m, message) => {
    expect(() => checkManuscript(m)).toThrow(message);
  });
});

describe('countWords', () => {
  test.each([
    ['', 0],
    ['Il était une fois', 4],
    ['l’amour aujourd\'hui', 2],
    ['peut-être -- 42 x2', 3],
    ['fin.  Début !', 2],
    ['it\'s \'quoted\'', 2],
    ['日本語 テキスト', 2],
    ['a-', 1],
  ])('%j has %i words', (text, n) => {
    expect(countWords(text)).toBe(n);
  });
});
