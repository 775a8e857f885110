import { yieldToEventLoop } from '../writer';

/** Entries walked between two looks at the clock. */
export const PACE_ENTRIES = 64;
/** Work allowed between two yields to the event loop. */
export const PACE_SLICE_MS = 8;

/**
 * Keeps long walks responsive: after every 64 entries, once 8 ms of work have passed, gives the event
 * loop a turn and then tests the abort signal.
 */
export class Pacer {
  private count = 0;
  private since = performance.now();

  constructor(private readonly signal?: AbortSignal) {}

  /** Counts one entry; resolves at once except on the entries where a yield is due. */
  step(): Promise<void> | undefined {
    if (++this.count % PACE_ENTRIES !== 0 || performance.now() - this.since < PACE_SLICE_MS) return undefined;
    return this.pause();
  }

  /** Yields now and tests the signal. */
  async pause(): Promise<void> {
    await yieldToEventLoop();
    this.signal?.throwIfAborted();
    this.since = performance.now();
  }
}
