/** The one name a workspace uses for presence, contributions and opinions: kept per open work, never stored. */
import { useEffect, useState } from 'preact/hooks';

const names = new WeakMap<object, string>();
const listeners = new WeakMap<object, Set<() => void>>();

/** The name chosen in the open work (by its Writer), or "". */
export function contributorName(writer: object): string {
  return names.get(writer) ?? '';
}

/** Chooses the name of the open work, for every panel showing it. */
export function setContributorName(writer: object, name: string): void {
  names.set(writer, name);
  for (const listener of listeners.get(writer) ?? []) listener();
}

/** The name of the open work and its setter, redrawn when another panel changes it. */
export function useContributorName(writer: object): [string, (name: string) => void] {
  const [name, setName] = useState(() => contributorName(writer));
  useEffect(() => {
    let set = listeners.get(writer);
    if (!set) listeners.set(writer, (set = new Set()));
    const listener = () => setName(contributorName(writer));
    set.add(listener);
    listener();
    return () => void set.delete(listener);
  }, [writer]);
  return [name, (next) => setContributorName(writer, next)];
}
