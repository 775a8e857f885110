import { codeOf, manuscriptOf } from '../fixtures';
import { manuscriptBody } from './body';

test.each([
  ['\u0000'],
  ['\u0008'],
  ['\u000b'],
  ['\u000c'],
  ['\u001f'],
  ['\ufffe'],
  ['\uffff'],
  ['\ud800'],
  ['\udfff'],
])('%j in a text or a title is refused', (ch) => {
  expect(codeOf(() => manuscriptBody(manuscriptOf({ C: [`avant${ch}après`] })))).toBe('MIRL_EXPORT_CHARACTERS');
  expect(codeOf(() => manuscriptBody(manuscriptOf({ [`C${ch}`]: ['texte'] })))).toBe('MIRL_EXPORT_CHARACTERS');
});

test('tabs, carriage returns, markup characters and emoji are written so a reader gets them back', () => {
  const body = manuscriptBody(manuscriptOf({ C: ['a\tb  c\r<d> & 😀\n\nfin'] }));
  expect(body).toContain(
    '<w:p><w:r><w:t xml:space="preserve">a</w:t><w:tab/><w:t xml:space="preserve">b  c&#13;&lt;d&gt; &amp; 😀</w:t></w:r></w:p><w:p></w:p>',
  );
});

test('the title opens the first page, each chapter a new page', () => {
  const body = manuscriptBody(manuscriptOf({ Un: ['x'], Deux: ['y'] }, 'Titre\nsous-titre'));
  expect(body.match(/<w:pageBreakBefore\/>/g)).toHaveLength(2);
  expect(body.startsWith('<w:p><w:pPr><w:pStyle w:val="Title"/><w:spacing w:before="1440"/></w:pPr>')).toBe(true);
  expect(body).toContain('<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t xml:space="preserve">sous-titre');
});

test('paragraphs, tabs and line feeds count towards 100,000', () => {
  // Title, chapter title, scene title and text: four calls; then each line feed and tab.
  const lines = (n: number, tabs = 0) => manuscriptOf({ C: ['\t'.repeat(tabs) + '\n'.repeat(n - 1)] });
  expect(codeOf(() => manuscriptBody(lines(99_997)))).toBeNull();
  expect(codeOf(() => manuscriptBody(lines(99_998)))).toBe('MIRL_EXPORT_LIMIT');
  expect(codeOf(() => manuscriptBody(lines(99_990, 8)))).toBe('MIRL_EXPORT_LIMIT');
});
