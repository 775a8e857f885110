import { isVisibleIn, placeMenu } from './placement';

const content = { left: 0, top: 100, right: 300, bottom: 700 };
const view = { width: 1200, height: 800 };
const button = (top: number, left = 200) => ({ left, top, right: left + 30, bottom: top + 30 });

describe('placeMenu', () => {
  test.each([
    ['below the button when it fits', button(200), 150, 100, { left: 142, top: 230, maxHeight: 584 }],
    ['above it otherwise', button(600), 150, 100, { left: 142, top: 500, maxHeight: 584 }],
    // Neither way: the roomier side, shortened, and the row stays uncovered.
    ['shortened below when it fits neither way', button(300), 150, 500, { left: 142, top: 330, maxHeight: 362 }],
    ['shortened above when there is more room there', button(450), 150, 500, { left: 142, top: 108, maxHeight: 342 }],
    ['left edge kept 8 px in', button(200, -20), 100, 50, { left: 8, top: 230, maxHeight: 584 }],
  ])('%s', (_, b, w, h, expected) => {
    const place = placeMenu(b, content, view, w, h);
    expect({ left: place.left, top: place.top, maxHeight: place.maxHeight }).toEqual(expected);
    expect(place.maxWidth).toBe(284);
    expect(place.top >= b.bottom || place.top + Math.min(h, place.maxHeight) <= b.top).toBe(true);
  });

  test('a tiny box still gives 80 × 44', () => {
    const place = placeMenu(button(10, 0), { left: 0, top: 0, right: 20, bottom: 20 }, view, 150, 100);
    expect([place.maxWidth, place.maxHeight]).toEqual([80, 44]);
  });

  test('the window bounds the box too', () => {
    expect(placeMenu(button(200), { ...content, bottom: 2000 }, { width: 1200, height: 500 }, 10, 10).maxHeight).toBe(384);
  });
});

test('isVisibleIn', () => {
  expect([button(200), button(50), button(90), button(710), button(69)].map((b) => isVisibleIn(b, content))).toEqual([true, false, true, false, false]);
});
