import { readWordParts, wordDraft } from '../../import';
import type { Manuscript } from '../../model';
import { buildDocx } from './build';

// Our own importer reads back every Word file we write: the same work, chapter by chapter.
test.each(['review', 'reading'] as const)('the importer reads the %s layout back as the same manuscript', async (layout) => {
  const manuscript: Manuscript = {
    title: 'Le «\u00a0Pont\u00a0»',
    chapters: [
      {
        title: 'Chapitre I',
        scenes: [
          { title: 'L’aube', text: 'Il pleut sur « la ville ».\n\n\tUn café ☕, puis 👩‍💻.\nFin & <suite>.' },
          { title: 'Midi', text: 'Ωmega, naïve, cœur.' },
        ],
      },
      { title: 'Chapitre II', scenes: [{ title: 'Soir', text: 'Le dernier mot.' }] },
    ],
  };
  const draft = wordDraft(await readWordParts(buildDocx(manuscript, 'fr', layout)), 'Le Pont.docx');
  expect(draft).toEqual({ title: manuscript.title, chapters: manuscript.chapters });
});
