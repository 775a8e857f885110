import { exportFileName, readingCopyFileName } from './file-name';

test.each([
  ['La Nuit', 'md', 'La Nuit.md'],
  ['  \u0085Titre', 'md', 'Titre.md'],
  ['a/b:c*d?"e"', 'docx', 'a_b_c_d__e_.docx'],
  ['Fin...', 'md', 'Fin_.md'],
  ['Fin. ', 'md', 'Fin.md'],
  ['Un..deux', 'fountain', 'Un_deux.fountain'],
  ['...', 'md', '_.md'],
  [' . ', 'md', 'manuscrit.md'],
  ['', 'html', 'manuscrit.html'],
  ['x\u0007y', 'md', 'x_y.md'],
])('%j → %s', (title, ext, expected) => {
  expect(exportFileName(title, ext)).toBe(expected);
});

test('long titles keep whole characters within 160 bytes', () => {
  const name = exportFileName('é'.repeat(200), 'md');
  expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(160);
  expect(name.endsWith('é.md')).toBe(true);
  const emoji = exportFileName('😀'.repeat(60), 'docx');
  expect(new TextEncoder().encode(emoji).length).toBeLessThanOrEqual(160);
  expect(emoji.replace(/\.docx$/, '')).toMatch(/^(😀)+$/u);
});

test.each([
  ['Le «Roman»: tome 1/2...', 'md', 'Le «Roman»_ tome 1_2_.md'],
  ['Chapitre.', 'md', 'Chapitre.md'],
  ['. . .  .', 'md', 'manuscrit.md'],
])('the export names of the examples: %j', (title, ext, expected) => {
  expect(exportFileName(title, ext)).toBe(expected);
});

test.each([
  ['La Traversée', 'La Traversée.html'],
  ['a<b>:c"d|e?f*g\\h/i\u0001', 'a_b__c_d_e_f_g_h_i_.html'],
  ['x'.repeat(99) + 'é…', 'x'.repeat(99) + 'é.html'],
  ['Fin. . .', 'Fin.html'],
  [' ..  ', 'scenario.html'],
  ['', 'scenario.html'],
])('the reading copy of %j is saved as %j', (title, expected) => {
  expect(readingCopyFileName(title)).toBe(expected);
});
