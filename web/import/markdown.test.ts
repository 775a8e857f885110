import * as Y from 'yjs';
import { initializeFromDraft, readWorkView, setSceneTrashed, toManuscript, toMarkdown, type ImportDraft } from '../model';
import { pick, prng } from '../testing';
import { textDraft } from './text';

// Our own Markdown form read back must give the work's titles and texts.
function roundTrip(draft: ImportDraft, trash: (view: ReturnType<typeof readWorkView>) => string[] = () => []) {
  const doc = new Y.Doc();
  initializeFromDraft(doc, draft);
  for (const id of trash(readWorkView(doc))) setSceneTrashed(doc, id, true);
  const view = readWorkView(doc);
  const back = textDraft('export.md', toMarkdown(view));
  const manuscript = toManuscript(view);
  return { back, expected: { title: manuscript.title, chapters: manuscript.chapters } };
}

test('a work in our own Markdown form imports back with the same titles and texts', () => {
  const texts = [
    '## pas un chapitre\n# pas un titre\n### pas une scène\n\\## déjà échappé\n\\\\# deux fois',
    '#### quatre\n#sans espace\n\t## tabulation devant\n##\tavec tabulation',
    '~~~\n## Après un séparateur\n```\nencore',
    '\n\nDébut après deux lignes vides.\n\n\nFin avant une ligne vide.\n',
    '',
    '« Guillemets », émoji 😀, espaces insécables\u00a0!',
  ];
  const { back, expected } = roundTrip(
    {
      title: 'Le Livre d’Élodie',
      chapters: [
        { title: 'Un', scenes: texts.map((text, i) => ({ title: `Scène ${i + 1}`, text })) },
        { title: '## Deux', scenes: [{ title: '### Trois', text: 'x' }, { title: 'Jetée', text: 'partie' }] },
        { title: 'Vide', scenes: [{ title: 'Seule', text: 'à la corbeille' }] },
      ],
    },
    (view) => view.scenes.filter((s) => s.title === 'Jetée' || s.title === 'Seule').map((s) => s.id),
  );
  expect(back).toEqual(expected);
  expect(back.chapters[2]).toEqual({ title: 'Vide', scenes: [] });
});

test('random texts built from heading, fence and escape characters survive the round trip', () => {
  const random = prng(31);
  const pieces = ['#', '##', '###', '\\', ' ', '\t', '\n', '\n\n', '`', '```', '~~~', 'a', 'é', '😀', '<!--'];
  for (let round = 0; round < 200; round++) {
    const text = () => Array.from({ length: Math.floor(random() * 30) }, () => pick(random, pieces)).join('');
    const { back, expected } = roundTrip({
      title: 'Aléa',
      chapters: [
        { title: 'Premier', scenes: [{ title: 'A', text: text() }, { title: 'B', text: text() }] },
        { title: 'Second', scenes: [{ title: 'C', text: text() }] },
      ],
    });
    expect(back).toEqual(expected);
  }
});

test('the marker is recognised only as the first line', () => {
  const own = textDraft('a.md', '<!-- MIRL manuscript format 1 -->\n# T\n## C\n### S\n\n\\## x\n');
  expect(own.chapters[0].scenes[0].text).toBe('## x');
  const other = textDraft('a.md', '\n<!-- MIRL manuscript format 1 -->\n## C\n### S\n\n\\## x\n');
  expect(other.chapters.map((c) => c.title)).toEqual(['a', 'C']);
  expect(other.chapters[1].scenes[0].text).toBe('\\## x');
});
