/** The active work's relay session: started and stopped around everything that changes the work. */
import { hasCode, SyncError, SyncSession } from '../sync';
import type { LibraryCore } from './core';

/** Whether `error` is the sticky capacity failure, which waits for the author's retry. */
function isCapacity(error: unknown): boolean {
  return hasCode(error, SyncError.workCapacity);
}

/**
 * Starts the relay session of the active work when it is shared, a relay is known and the Library
 * is open. A stored capacity failure keeps it stopped until the author retries. A session that
 * finishes starting after the active work changed is closed at once; a failure to start is kept
 * as the sync error.
 */
export function startContinuity(core: LibraryCore): Promise<void> {
  if (isCapacity(core.syncError)) {
    core.emit();
    return Promise.resolve();
  }
  core.syncError = null;
  const entry = core.activeEntry;
  const writer = core.writer;
  if (core.closed || core.continuity || !entry?.channel || core.relay === null || !writer) {
    core.emit();
    return Promise.resolve();
  }
  const attempt = {};
  core.continuityAttempt = attempt;
  const current = () => core.continuityAttempt === attempt && !core.closed && core.writer === writer && core.activeId === entry.id;
  const started = SyncSession.start(writer, entry.channel, core.relay, core.syncOptions).then(
    (session) => {
      if (!current()) {
        session.close();
        return;
      }
      core.continuityAttempt = null;
      core.continuity = session;
      const emit = () => core.emit();
      const detachSession = session.subscribe(emit);
      // Who is present is shown by the interface too.
      const detachPresence = session.presence.subscribe(emit);
      core.detachContinuity = () => {
        detachSession();
        detachPresence();
      };
      core.emit();
    },
    (error: unknown) => {
      if (!current()) return;
      core.continuityAttempt = null;
      core.syncError = error;
      core.emit();
    },
  );
  core.emit();
  return started;
}

/**
 * Stops the relay session and waits until it has settled. Its capacity failure stays behind as
 * the sync error, so that the session is not started again behind the author's back.
 */
export async function stopContinuity(core: LibraryCore): Promise<void> {
  core.continuityAttempt = null;
  const session = core.continuity;
  if (!session) return;
  if (isCapacity(session.error)) core.syncError = session.error;
  core.detachContinuity();
  core.detachContinuity = () => undefined;
  core.continuity = null;
  session.close();
  core.emit();
  await session.settle();
}
