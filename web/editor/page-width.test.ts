import { pageMetrics } from './page-width';

describe('pageMetrics', () => {
  it.each([
    [66, 1000, 17, 50 * 17 * 0.547],
    [50, 1099, 17, 50 * 17 * 0.547],
    [66, 1100, 18, 58 * 18 * 0.547],
    [50, 1359, 18, 50 * 18 * 0.547],
    [66, 1360, 19, 66 * 19 * 0.547],
    [58, 1920, 19, 58 * 19 * 0.547],
  ] as const)('measure %d at %d px', (measure, width, size, textWidth) => {
    expect(pageMetrics(measure, width)).toEqual({ textSize: size, textWidth });
  });
});
