import { DEFAULT_PREFERENCES, forcedFormat, parsePreferences } from './preferences';

describe('preferences', () => {
  test.each([
    ['not JSON', 'nope{', DEFAULT_PREFERENCES],
    ['nothing stored', null, DEFAULT_PREFERENCES],
    ['an array', '[1]', DEFAULT_PREFERENCES],
    [
      'values outside their sets fall back field by field',
      JSON.stringify({ language: 'de', theme: 'blue', measure: 60, focus: 'zen' }),
      { language: 'fr', theme: 'light', focus: 'zen', format: 'prose', measure: 66, frenchSpacing: false },
    ],
    [
      'a full valid record',
      JSON.stringify({ language: 'en', theme: 'sepia', focus: 'paragraph', format: 'fountain', measure: 50, frenchSpacing: true }),
      { language: 'en', theme: 'sepia', focus: 'paragraph', format: 'fountain', measure: 50, frenchSpacing: true },
    ],
    ['measure as text is refused', JSON.stringify({ measure: '58' }), DEFAULT_PREFERENCES],
    ['the typography aid only by a stored true', JSON.stringify({ frenchSpacing: 'yes' }), DEFAULT_PREFERENCES],
  ])('%s', (_name, text, expected) => {
    expect(parsePreferences(text)).toEqual(expected);
  });

  test('example works force their format', () => {
    expect(forcedFormat('sintel-draft4-v1')).toBe('fountain');
    expect(forcedFormat('youth-31547-v1')).toBe('prose');
    expect(forcedFormat(undefined)).toBeNull();
  });
});
