/** The one notice of the workspace: a new message replaces the old one. */
import type { LocalText } from '../base';

/** The message shown now and its serial number (a repeated text is still a new message). */
export interface NoticeState {
  readonly text: LocalText;
  readonly serial: number;
}

type Listener = (state: NoticeState) => void;
let current: NoticeState = { text: '', serial: 0 };
const listeners = new Set<Listener>();

/**
 * Shows a message; an empty text hides the notice. A message given as a function of the
 * language is drawn again in the new language when the interface language changes.
 */
export function showNotice(text: LocalText): void {
  current = { text, serial: current.serial + 1 };
  for (const l of listeners) l(current);
}

/** The message shown now. */
export function currentNotice(): NoticeState {
  return current;
}

/** Calls `listener` on every change; answers the function that removes it. */
export function subscribeNotice(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * How long a message stays before it closes by itself: long enough to read it twice at a
 * slow pace, never less than eight seconds.
 */
export function noticeDuration(text: string): number {
  return Math.max(8000, text.length * 80);
}
