/** Redrawing a component whenever something it shows reports a change. */
import { useLayoutEffect, useState } from 'preact/hooks';

/** Anything with change notifications: a Writer, the Library. */
export interface ChangeSource {
  subscribe(listener: () => void): () => void;
}

/** Redraws the calling component on every change `source` reports; answers how many there were. */
export function useChanges(source: ChangeSource): number {
  const [count, setCount] = useState(0);
  // Subscribed as the component is drawn: after the next paint, a change reported in between
  // would be missed and the component would show it only at the next one.
  useLayoutEffect(() => source.subscribe(() => setCount((n) => n + 1)), [source]);
  return count;
}
