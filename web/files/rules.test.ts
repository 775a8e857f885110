import { isExportFileName, isExportMediaType, isExportSize, MAX_EXPORT_BYTES } from './rules';

describe('export file names', () => {
  it.each([
    'manuscrit.mirl',
    'atelier.mirlworkshop',
    'manuscrit.mirlgen',
    'Reçu.mirlreceipt',
    'references.json',
    'MIRL-lecteur.html',
    'Les Vagues.fountain',
    'L’été — brouillon.docx',
    'notes.txt',
    'a.md',
    'x'.repeat(157) + '.md', // 160 bytes
    'é'.repeat(78) + '.md', // 159 bytes
    '😀 chapitre.md',
  ])('accepts %j', (name) => {
    expect(isExportFileName(name)).toBe(true);
  });

  it.each([
    ['empty', ''],
    ['a dot', '.'],
    ['a bare extension', '.md'],
    ['two dots inside', 'a..b.md'],
    ['two dots before the extension', 'notes..md'],
    ['an upper-case extension', 'notes.MD'],
    ['an extension outside the list', 'notes.pdf'],
    ['no extension', 'notes'],
    ['a trailing dot', 'notes.md.'],
    ['a trailing space', 'notes.md '],
    ['a leading space', ' notes.md'],
    ['a leading no-break space', '\u00a0notes.md'],
    ['a leading U+0085', '\u0085notes.md'],
    ['a leading line separator', '\u2028notes.md'],
    ['161 bytes', 'x'.repeat(158) + '.md'],
    ['161 bytes of two-byte letters', 'é'.repeat(79) + '.md'],
    ['a slash', 'a/b.md'],
    ['a backslash', 'a\\b.md'],
    ['a quotation mark', 'a"b.md'],
    ...[...'<>:|?*'].map((c) => [`the character ${c}`, `a${c}b.md`]),
    ['a tab', 'a\tb.md'],
    ['a NUL', 'a\u0000b.md'],
    ['a DEL', 'a\u007fb.md'],
    ['a C1 control', 'a\u009fb.md'],
    ['an unpaired surrogate', 'a\ud800b.md'],
  ])('refuses %s', (_, name) => {
    expect(isExportFileName(name)).toBe(false);
  });
});

describe('export media types and sizes', () => {
  it.each([
    ['application/octet-stream', true],
    ['text/markdown;charset=utf-8', true],
    [' ', true],
    ['~'.repeat(100), true],
    ['', false],
    ['a'.repeat(101), false],
    ['text/plain\n', false],
    ['text/é', false],
    ['text/\u007f', false],
  ])('media type %j: %s', (type, expected) => {
    expect(isExportMediaType(type)).toBe(expected);
  });

  it.each([
    [1, true],
    [MAX_EXPORT_BYTES, true],
    [0, false],
    [MAX_EXPORT_BYTES + 1, false],
    [1.5, false],
    [Number.NaN, false],
  ])('size %d: %s', (bytes, expected) => {
    expect(isExportSize(bytes)).toBe(expected);
  });
});
