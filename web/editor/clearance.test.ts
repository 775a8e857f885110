import { uncoveredSpan } from './clearance';

const column = { left: 300, right: 900, top: 0, bottom: 2000 };
const window = { left: 0, right: 1200, top: 0, bottom: 800 };
const box = (left: number, right: number, top: number, bottom: number) => ({ left, right, top, bottom });

describe('uncoveredSpan', () => {
  test.each([
    ['nothing floats', [], { top: 0, bottom: 800 }],
    ['the top chrome and the location bar', [{ edge: 'top', box: box(88, 1200, 0, 44) }, { edge: 'bottom', box: box(500, 700, 762, 788) }], { top: 52, bottom: 754 }],
    // The notice sits higher than the bar; the lowest edge wins.
    ['a notice above the bar', [{ edge: 'bottom', box: box(500, 700, 762, 788) }, { edge: 'bottom', box: box(400, 800, 690, 744) }], { top: 0, bottom: 682 }],
    ['beside the column it covers nothing', [{ edge: 'bottom', box: box(1000, 1180, 700, 790) }], { top: 0, bottom: 800 }],
    ['an element drawn at no size is not there', [{ edge: 'bottom', box: box(500, 700, 762, 762) }], { top: 0, bottom: 800 }],
  ])('%s', (_, covers, expected) => {
    expect(uncoveredSpan(column, window, covers)).toEqual(expected);
  });
});
