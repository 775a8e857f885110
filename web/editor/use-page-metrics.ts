/** The page metrics for the current window width, following resizes. */
import { useEffect, useState } from 'preact/hooks';
import { pageMetrics, type PageMetrics } from './page-width';
import type { Measure } from '../base';

/** Text size and page width for a measure at the window's current width. */
export function usePageMetrics(measure: Measure): PageMetrics {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return pageMetrics(measure, width);
}
