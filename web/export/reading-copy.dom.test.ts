import { EXAMPLE_TEXT } from '../library/examples/screenplay-text';
import { buildExport } from './build';
import { script } from './fixtures';
import { readReadingCopy } from './reading-copy';

const reply = buildExport({ manuscript: script(EXAMPLE_TEXT), language: 'fr', format: 'screenplay' });
const html = new TextDecoder().decode('bytes' in reply ? reply.bytes : new Uint8Array());
const encode = (s: string) => new TextEncoder().encode(s);

test('the copy the worker writes is accepted and rebuilt with its classes and text', () => {
  const copy = readReadingCopy(encode(html));
  expect(copy.paper.ownerDocument).toBe(document);
  expect(copy.paper.className).toBe('screenplay-paper');
  expect(copy.paper.querySelectorAll('section.script-page')).toHaveLength(4);
  expect(copy.paper.querySelector('.title-page p')?.textContent).toBe('The Last Crossing');
  expect(copy.paper.querySelector('.dual')?.children).toHaveLength(2);
  expect(copy.style).toContain('.screenplay-paper .dialogue');
});

test.each<[string, (h: string) => string]>([
  ['no paper', (h) => h.replace('<main class="screenplay-paper">', '<main>')],
  ['two papers', (h) => h.replace('</main>', '</main><main class="screenplay-paper"></main>')],
  ['a script', (h) => h.replace('<section class="title-page">', '<section class="title-page"><script>1</script>')],
  ['a link', (h) => h.replace('<p class="heading">', '<p class="heading"><a href="https://example.org/">x</a>')],
  ['an image', (h) => h.replace('<p class="heading">', '<p class="heading"><img src="x.png">')],
  ['an svg drawing', (h) => h.replace('<p class="heading">', '<p class="heading"><svg></svg>')],
  ['a handler attribute', (h) => h.replace('<p class="heading">', '<p class="heading" onclick="x()">')],
  ['a style attribute', (h) => h.replace('<p class="heading">', '<p class="heading" style="color:red">')],
  ['an import', (h) => h.replace('<style>', '<style>@import "x.css";')],
  ['an address in capitals', (h) => h.replace('<style>', '<style>p{background:URL(x.png)}')],
  ['an escaped address', (h) => h.replace('<style>', '<style>p{background:u\\72l(x.png)}')],
  ['an angle bracket in the style', (h) => h.replace('<style>', '<style>main>p{color:red}')],
  ['a second style', (h) => h.replace('</head>', '<style>p{}</style></head>')],
  ['a style too long', (h) => h.replace('<style>', `<style>/*${'x'.repeat(8000)}*/`)],
])('a copy with %s is refused', (_, change) => {
  expect(() => readReadingCopy(encode(change(html)))).toThrow('MIRL_EXPORT_FAILED');
});

test('bytes that are not UTF-8 are refused', () => {
  const bytes = encode(html);
  bytes[10] = 0xff;
  expect(() => readReadingCopy(bytes)).toThrow('MIRL_EXPORT_FAILED');
});
