/** The messages between the page and the offline worker. */
import { isHex64, isPlainObject } from '../../base/checks';

/** Page to worker, with a reply port: is the shell cache of this release complete? */
export const CHECK_SHELL = 'CHECK_SHELL';
/** Page to a waiting worker: take over now, if your cache is complete. */
export const ACTIVATE_UPDATE = 'ACTIVATE_UPDATE';
/** The type of the worker's answer to {@link CHECK_SHELL}. */
export const SHELL_READY = 'SHELL_READY';

/** The worker's answer to {@link CHECK_SHELL}. */
export interface ShellReadyReply {
  readonly type: typeof SHELL_READY;
  readonly ready: boolean;
  readonly id: string;
}

/** True only for a reply that says the cache of a well-named release is complete. */
export function confirmsShellReady(data: unknown): boolean {
  return isPlainObject(data) && data.type === SHELL_READY && data.ready === true && isHex64(data.id);
}

/** Whether a message came from a window of the worker's own origin (by the event and by the sender's address). */
export function fromOwnWindow(eventOrigin: string, source: { readonly type?: string; readonly url?: string } | null, origin: string): boolean {
  if (eventOrigin !== origin || !source || source.type !== 'window' || typeof source.url !== 'string') return false;
  try {
    return new URL(source.url).origin === origin;
  } catch {
    return false;
  }
}
