import { codeOf } from '../fixtures';
import { readEmphasis } from './emphasis';
import { renderLines } from './render';
import { wrapText } from './wrap';

const html = (source: string) => {
  const styled = readEmphasis(source);
  return renderLines(styled, [{ start: 0, end: styled.text.length, cells: 0 }])[0];
};

test.each([
  ['*it*', '<em>it</em>'],
  ['**bold**', '<strong>bold</strong>'],
  ['***both***', '<strong><em>both</em></strong>'],
  ['_under_', '<u>under</u>'],
  ['**bold *it* bold**', '<strong>bold <em>it</em> bold</strong>'],
  ['\\*not\\* \\_this\\_ \\\\', '*not* _this_ \\'],
  ['2 * 3 * 4', '2 * 3 * 4'],
  ['*never closed', '*never closed'],
  ['open *and not closed *', 'open *and not closed *'],
  ['____', '____'],
  ['*a _b* c_', '*a <u>b* c</u>'],
  ['a<b & c>d', 'a&lt;b &amp; c&gt;d'],
  ['*<b>*', '<em>&lt;b&gt;</em>'],
])('%j → %j', (source, expected) => {
  expect(html(source)).toBe(expected);
});

test('characters a page cannot print are refused, tabs and accents are not', () => {
  for (const bad of ['a\u000bb', 'a\u0000', 'a\u001f', '\ud800x', 'x\udc00']) expect(codeOf(() => readEmphasis(bad))).toBe('MIRL_EXPORT_CHARACTERS');
  expect(readEmphasis('« Où ? » 😀\t').text).toBe('« Où ? » 😀\t');
});

test('styles nest 32 deep, not 33', () => {
  const nest = (n: number) => '_a *b '.repeat(n / 2) + 'x' + ' c* d_'.repeat(n / 2);
  expect(codeOf(() => readEmphasis(nest(32)))).toBeNull();
  expect(codeOf(() => readEmphasis(nest(34)))).toBe('MIRL_EXPORT_LIMIT');
});

test('a style cut by a line end is closed and opened again', () => {
  const styled = readEmphasis('plain **bold words across** end');
  const lines = renderLines(styled, wrapText(styled.text, 12));
  expect(lines).toEqual(['plain <strong>bold </strong>', '<strong>words </strong>', '<strong>across</strong> end']);
});
