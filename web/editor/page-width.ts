/** The width and text size of the writing page, from the measure and the window width. */
import type { Measure } from '../base';

/** Average advance of the writing face, in ems. */
const ADVANCE = 0.547;

/** Text size and page width in CSS pixels. */
export interface PageMetrics {
  textSize: number;
  textWidth: number;
}

/**
 * Wide windows (above 1359 px) take up to 66 characters at 19 px, middle ones
 * (1100 to 1359 px) up to 58 at 18 px, narrower ones up to 50 at 17 px.
 */
export function pageMetrics(measure: Measure, windowWidth: number): PageMetrics {
  const [cap, size] = windowWidth > 1359 ? [66, 19] : windowWidth >= 1100 ? [58, 18] : [50, 17];
  return { textSize: size, textWidth: Math.min(measure, cap) * size * ADVANCE };
}
