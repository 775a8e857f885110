/** The one notice of the workspace: a new message replaces the old one. */

type Listener = (text: string) => void;
let current = '';
const listeners = new Set<Listener>();

/** Shows a message; an empty text hides the notice. */
export function showNotice(text: string): void {
  current = text;
  for (const l of listeners) l(current);
}

/** The message shown now ('' when none). */
export function currentNotice(): string {
  return current;
}

/** Calls `listener` on every change; answers the function that removes it. */
export function subscribeNotice(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
