/** The one name the author gives for presence (and contributions), kept for the life of the page. */
import { useEffect, useState } from 'preact/hooks';

let current = '';
const listeners = new Set<(name: string) => void>();

/** The name as typed, and its setter; every panel that shows it sees the same value. */
export function usePresenceName(): [string, (name: string) => void] {
  const [name, setLocal] = useState(current);
  useEffect(() => {
    listeners.add(setLocal);
    return () => void listeners.delete(setLocal);
  }, []);
  const set = (next: string) => {
    current = next;
    for (const listener of listeners) listener(next);
  };
  return [name, set];
}
