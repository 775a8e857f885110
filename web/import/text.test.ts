import { textDraft } from './text';
import { titleFromFileName } from './file-name';

const md = (text: string, name = 'livre.md') => textDraft(name, text);
const outline = (name: string, text: string) =>
  textDraft(name, text).chapters.map((c) => [c.title, c.scenes.map((s) => [s.title, s.text])]);

describe('plain text and Fountain', () => {
  test.each([
    ['notes.txt', '\uFEFFUn\r\ndeux\rtrois\n', 'notes', 'Un\ndeux\ntrois\n'],
    ['INT. MAISON.FOUNTAIN', 'INT. MAISON - JOUR\n\nElle entre.', 'INT. MAISON', 'INT. MAISON - JOUR\n\nElle entre.'],
    ['dossier/.txt', 'texte', 'Manuscript', 'texte'],
    ['   .txt', 'texte', 'Manuscript', 'texte'],
  ])('%s gives one chapter and one scene titled after the file', (name, text, title, body) => {
    expect(textDraft(name, text)).toEqual({ title, chapters: [{ title, scenes: [{ title, text: body }] }] });
  });

  test.each([
    ['another extension', 'notes.rtf', 'texte', 'MIRL_IMPORT_FORMAT'],
    ['no extension', 'notes', 'texte', 'MIRL_IMPORT_FORMAT'],
    ['a blank text', 'vide.txt', ' \n\t\r\n', 'MIRL_IMPORT_CONTENT'],
    ['an empty Markdown file', 'vide.md', '', 'MIRL_IMPORT_CONTENT'],
    ['a NUL character', 'nul.txt', 'a\0b', 'MIRL_IMPORT_CONTENT'],
    ['2,000,001 characters', 'long.txt', 'a'.repeat(2_000_001), 'MIRL_IMPORT_SIZE'],
    ['headings without any scene', 'titres.md', '# Titre\n## Un\n', 'MIRL_IMPORT_CONTENT'],
  ])('%s is refused', (_, name, text, code) => {
    expect(() => textDraft(name, text)).toThrow(new Error(code));
  });

  test('2,000,000 characters are accepted', () => {
    expect(textDraft('long.txt', 'a'.repeat(2_000_000)).chapters[0].scenes[0].text).toHaveLength(2_000_000);
  });

  test('titles from file names are cut to 160 units without splitting an emoji', () => {
    expect(titleFromFileName('x'.repeat(200) + '.md')).toBe('x'.repeat(160));
    expect(titleFromFileName('x'.repeat(159) + '😀.md')).toBe('x'.repeat(159));
    expect(titleFromFileName('/home/a/Mon roman.DOCX')).toBe('Mon roman');
  });
});

describe('Markdown', () => {
  test('title, chapters and scenes from headings', () => {
    const draft = md('# Livre\n## Un\n### Début\nIl pleut.\n## Deux\nIl neige.\n');
    expect(draft).toEqual({
      title: 'Livre',
      chapters: [
        { title: 'Un', scenes: [{ title: 'Début', text: 'Il pleut.' }] },
        { title: 'Deux', scenes: [{ title: 'Deux', text: 'Il neige.' }] },
      ],
    });
  });

  test('without headings: one chapter and one scene named after the file', () => {
    expect(outline('Brouillon.md', 'Première ligne.\n\nDeuxième.')).toEqual([
      ['Brouillon', [['Brouillon', 'Première ligne.\nDeuxième.']]],
    ]);
  });

  test.each([
    ['one blank line between paragraphs is one line break', '### S\n\nUn.\n\nDeux.\n', 'Un.\nDeux.'],
    ['two blank lines leave one empty line', '### S\n\nUn.\n\n\nDeux.\n', 'Un.\n\nDeux.'],
    ['a heading inside a fence stays text', '### S\n```\n## pas un chapitre\n```\n', '```\n## pas un chapitre\n```'],
    ['a longer fence is closed only by as long a run of the same character', '### S\n~~~~\n~~~\n```\n## dedans\n~~~~ \n## Dehors\n', '~~~~\n~~~\n```\n## dedans\n~~~~ '],
    ['a fence line with text after it does not close', '### S\n```\n``` js\n### dedans\n```\n', '```\n``` js\n### dedans\n```'],
    ['four spaces before "```" make no fence', '### S\n    ```\n### T\nx\n', '    ```'],
    ['four "#" are text', '### S\n#### pas un titre\n', '#### pas un titre'],
    ['"#" without a blank after is text', '### S\n#mot\n', '#mot'],
    ['a heading with a blank title is text', '### S\n##   \n', '##   '],
    ['a later level-1 heading is text', '# Titre\n### S\n# Encore\n', '# Encore'],
    ['escapes stay in a file without the marker', '### S\n\\## texte\n', '\\## texte'],
  ])('%s', (_, text, sceneText) => {
    expect(md(text).chapters[0].scenes[0].text).toBe(sceneText);
  });

  test('heading titles are trimmed and cut to 160', () => {
    const draft = md(`#\t  Grand titre  \n## ${'c'.repeat(170)}\n### \tScène\t \ntexte`);
    expect(draft.title).toBe('Grand titre');
    expect(draft.chapters[0].title).toBe('c'.repeat(160));
    expect(draft.chapters[0].scenes[0].title).toBe('Scène');
  });

  test('a level-1 heading after text or a chapter does not become the title', () => {
    expect(md('Préface.\n# Titre\n').title).toBe('livre');
    expect(md('## Un\n# Titre\nx').title).toBe('livre');
    expect(md('\n  \n# Titre\nx').title).toBe('Titre');
  });

  test('chapters without scenes keep their place; blank stretches make no scene', () => {
    expect(outline('l.md', '## Un\n\n## Deux\n\nTexte.\n\n## Trois\n')).toEqual([
      ['Un', []],
      ['Deux', [['Deux', 'Texte.']]],
      ['Trois', []],
    ]);
    expect(outline('l.md', '### Vide\n## Un\n### Aussi vide\n')).toEqual([
      ['l', [['Vide', '']]],
      ['Un', [['Aussi vide', '']]],
    ]);
  });

  test('limits on chapters and scenes', () => {
    expect(md('## c\n'.repeat(999) + '### s\nx').chapters).toHaveLength(999);
    expect(() => md('## c\n'.repeat(1001) + '### s\nx')).toThrow('MIRL_IMPORT_SIZE');
    expect(md('### s\n'.repeat(5000)).chapters[0].scenes).toHaveLength(5000);
    expect(() => md('### s\n'.repeat(5001))).toThrow('MIRL_IMPORT_SIZE');
  });
});
