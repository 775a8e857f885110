import { NARROW_NBSP as N, spacingEdit } from './french-spacing';

describe('spacingEdit', () => {
  test.each<[string, string, string, 0 | 1 | null]>([
    // [character before, typed, text that replaces, how many characters back]
    ['t', '?', `${N}?`, 0],
    [' ', '!', `${N}!`, 1],
    ['e', ':', `${N}:`, 0],
    ['x', ';', `${N};`, 0],
    ['u', '»', `${N}»`, 0],
    ['»', '?', `${N}?`, 0],
    [')', '!', `${N}!`, 0],
    ['…', '?', `${N}?`, 0],
    ['2', '!', `${N}!`, 0],
    [' ', '«', `«${N}`, 0],
    ['', '«', `«${N}`, 0],
  ])('%j then %j gives %j', (before, typed, insert, back) => {
    expect(spacingEdit(before, typed)).toEqual({ back, insert });
  });

  test.each([
    ['already spaced', N, '?'],
    ['after a no-break space', '\u00a0', ':'],
    ['a second mark of a group', '?', '!'],
    ['at the start of a line', '', '!'],
    ['after a line break', '\n', '?'],
    ['a time', '0', ':'],
    ['other characters', 'a', 'b'],
    ['after an opening bracket', '(', '?'],
  ])('%s: typed as it is', (_, before, typed) => {
    expect(spacingEdit(before, typed)).toBeNull();
  });
});
