import { codeOf, manuscriptOf } from './fixtures';
import { buildFountain } from './fountain-file';

const text = (bytes: Uint8Array) => new TextDecoder('utf-8', { fatal: true }).decode(bytes);

test('chapters and scenes become sections, and the file ends with the last text', () => {
  const m = manuscriptOf({ 'Acte I': ['EXT. PONT - JOUR\n\nIls passent.'], 'Acte II': ['[[ note ouverte\nFIN'] }, 'Le «Pont»');
  expect(text(buildFountain(m))).toBe(
    'Title: Le «Pont»\n\n# Acte I\n\n## Scène 1\n\nEXT. PONT - JOUR\n\nIls passent.\n\n# Acte II\n\n## Scène 1\n\n[[ note ouverte\nFIN',
  );
});

test('a chapter without scenes ends the file with its heading', () => {
  expect(text(buildFountain({ title: 'T', chapters: [{ title: 'Vide', scenes: [] }] }))).toBe('Title: T\n\n# Vide');
});

test.each([
  ['a line feed in the work title', { title: 'A\nB', chapters: [] }],
  ['a carriage return in a chapter title', { title: 'T', chapters: [{ title: 'A\rB', scenes: [] }] }],
  ['NUL in a scene title', { title: 'T', chapters: [{ title: 'C', scenes: [{ title: 'A\u0000', text: '' }] }] }],
  ['NUL in a scene text', { title: 'T', chapters: [{ title: 'C', scenes: [{ title: 'S', text: 'a\u0000b' }] }] }],
  ['a lone surrogate in a scene text', { title: 'T', chapters: [{ title: 'C', scenes: [{ title: 'S', text: 'a\ud83db' }] }] }],
])('%s is refused', (_, m) => {
  expect(codeOf(() => buildFountain(m))).toBe('MIRL_EXPORT_CHARACTERS');
});

test('line breaks and controls inside a scene text pass as they are', () => {
  const m = manuscriptOf({ C: ['a\r\nb\u000bc\td'] });
  expect(text(buildFountain(m)).endsWith('a\r\nb\u000bc\td')).toBe(true);
});
