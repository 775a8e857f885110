/** The save pipeline: document updates collected, merged and appended to the journal. */
import { mergeBounded } from './replay';
import type { SaveState, WriterJournal } from './types';

/** Coalescing delay of saves. */
export const SAVE_DELAY_MS = 120;

const noop = () => undefined;

/**
 * Up to this many pending updates are merged and sealed as they arrive, so that the save only
 * writes; a longer run (a paste, a sync) is merged and sealed when it is saved.
 */
const AHEAD_UPDATES = 16;
/**
 * Nor past this many bytes: a large paste would be merged and sealed again at every keystroke that
 * follows it within the delay, for a gain of a millisecond.
 */
const AHEAD_BYTES = 64 * 1024;

/**
 * Collects updates and appends them, merged, 120 ms after the first one or at the next `flush`.
 * While saving has failed, updates are still collected but no timer is set: the next explicit
 * `flush` tries again with everything pending.
 */
export class SavePipeline {
  private readonly queue: Uint8Array[] = [];
  private running = false;
  private timerHandle: ReturnType<typeof setTimeout> | undefined;
  private current: SaveState = 'saved';
  private lastError: unknown;
  private appends = 0;
  private loopEnded: Promise<void> = Promise.resolve();
  private stopped = false;
  /** The pending updates merged and being sealed, while `first` and `count` still describe the queue. */
  private ahead: { readonly first: Uint8Array; readonly count: number; readonly bytes: Uint8Array } | undefined;

  /**
   * @param journal where the merged updates go
   * @param changed called after every change of the save state or of what is pending
   * @param wrote called after a flush that wrote something and left the work saved
   */
  constructor(
    private readonly journal: Pick<WriterJournal, 'append' | 'sealAhead'>,
    private readonly changed: () => void,
    private readonly wrote: () => void,
  ) {}

  /** Updates received and not yet appended. */
  get pending(): readonly Uint8Array[] {
    return this.queue;
  }

  /** An append loop runs. */
  get writing(): boolean {
    return this.running;
  }

  /** The pending save timer, if one is set. */
  get timer(): ReturnType<typeof setTimeout> | undefined {
    return this.timerHandle;
  }

  /** "saved", "pending" or "failed". */
  get state(): SaveState {
    return this.current;
  }

  /** The last save error (while "failed"). */
  get error(): unknown {
    return this.lastError;
  }

  /** The number of journal appends made. */
  get writes(): number {
    return this.appends;
  }

  /** Takes one document update; a save follows after the coalescing delay unless saving failed. */
  add(update: Uint8Array): void {
    this.queue.push(update.slice());
    if (this.current !== 'failed') this.current = 'pending';
    this.changed();
    if (this.timerHandle === undefined && this.current !== 'failed') this.timerHandle = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
    this.prepare();
  }

  /** Merges and starts sealing what the next save will write, while nothing is being written. */
  private prepare(): void {
    this.ahead = undefined;
    const n = this.queue.length;
    if (!this.journal.sealAhead || this.running || this.stopped || this.current === 'failed' || n > AHEAD_UPDATES) return;
    let size = 0;
    for (const update of this.queue) size += update.length;
    if (size > AHEAD_BYTES) return;
    const bytes = n === 1 ? this.queue[0] : mergeBounded(this.queue);
    this.journal.sealAhead(bytes);
    this.ahead = { first: this.queue[0], count: n, bytes };
  }

  /** Writes everything pending now. Never rejects: read `state` afterwards. */
  async flush(): Promise<void> {
    if (this.timerHandle !== undefined) clearTimeout(this.timerHandle);
    this.timerHandle = undefined;
    if (this.running) {
      await this.loopEnded;
      return;
    }
    if (this.stopped) return;
    this.running = true;
    let release = noop as () => void;
    this.loopEnded = new Promise<void>((resolve) => (release = resolve));
    const wrote = this.queue.length > 0;
    try {
      while (this.queue.length > 0) {
        const n = this.queue.length;
        const ahead = this.ahead;
        this.ahead = undefined;
        const ready = ahead !== undefined && ahead.count === n && ahead.first === this.queue[0];
        await this.journal.append(ready ? ahead.bytes : n === 1 ? this.queue[0] : mergeBounded(this.queue.slice(0, n)));
        // Updates that arrived during the append stay for the next round.
        this.queue.splice(0, n);
        this.appends++;
      }
      this.current = 'saved';
      this.lastError = undefined;
    } catch (error) {
      this.lastError = error;
      this.current = 'failed';
    }
    this.running = false;
    this.changed();
    release();
    if (wrote && this.current === 'saved') this.wrote();
  }

  /** Stops for good: no timer, and a later flush returns at once. */
  stop(): void {
    this.stopped = true;
    if (this.timerHandle !== undefined) clearTimeout(this.timerHandle);
    this.timerHandle = undefined;
  }
}
