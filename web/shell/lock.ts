/** The writing lock: one page per browser profile writes to the local databases. */
import { ShellCode, ShellMessage } from './errors';

const LOCK_NAME = 'mirl-writer-manuscript';

/** Takes the exclusive lock if it is free; answers the function that releases it. */
export async function takeWritingLock(locks: LockManager | undefined = globalThis.navigator?.locks): Promise<() => void> {
  if (!locks || typeof locks.request !== 'function') throw new Error(ShellMessage.noWritingLock);
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  const granted = await new Promise<boolean>((resolve, reject) => {
    locks
      .request(LOCK_NAME, { mode: 'exclusive', ifAvailable: true }, async (lock) => {
        if (!lock) {
          resolve(false);
          return;
        }
        resolve(true);
        // Held until the page ends, or until boot gives it back.
        await held;
      })
      .catch(reject);
  });
  if (!granted) throw new Error(ShellCode.alreadyOpen);
  return release;
}
