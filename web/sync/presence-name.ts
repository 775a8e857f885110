/** The one name the author gives for presence (and contributions), kept for the life of the page. */
import { useLayoutEffect, useState } from 'preact/hooks';

let current = '';
const listeners = new Set<(name: string) => void>();

/** The name as typed, and its setter; every panel that shows it sees the same value. */
export function usePresenceName(): [string, (name: string) => void] {
  const [name, setLocal] = useState(current);
  // Registered as the field is drawn, and caught up with a name typed elsewhere meanwhile: a panel
  // drawn just before the author types must not keep an empty name behind a filled field.
  useLayoutEffect(() => {
    listeners.add(setLocal);
    setLocal(current);
    return () => void listeners.delete(setLocal);
  }, []);
  const set = (next: string) => {
    current = next;
    setLocal(next);
    for (const listener of listeners) listener(next);
  };
  return [name, set];
}
