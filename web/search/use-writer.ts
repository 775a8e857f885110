import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import type { Writer } from '../writer';

/** What the search panel needs of the Writer. */
export type SearchWriter = Pick<Writer, 'changeId' | 'work' | 'subscribe' | 'replaceMatches' | 'state'>;

/** Redraws on every document update and save-state change of the Writer. */
export function useWriterChanges(writer: SearchWriter): void {
  const [, setTick] = useState(0);
  // Subscribed as drawn, so no change between drawing and the next paint is missed.
  useLayoutEffect(() => writer.subscribe(() => setTick((n) => n + 1)), [writer]);
}

/** A flag that turns false when the component is gone, so late answers are dropped. */
export function useAlive(): { current: boolean } {
  const [alive] = useState(() => ({ current: true }));
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, [alive]);
  return alive;
}
