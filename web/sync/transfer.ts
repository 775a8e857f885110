import { sleep, type SyncClock } from './clock';
import { SessionLimit } from './limits';
import { partCount, type PairingStep } from './messages';

/**
 * One outgoing transfer to one peer session. An ordinary transfer has every part granted from the
 * start; a pairing transfer retains nothing and has no credit until the joiner accepts it.
 */
export class OutgoingTransfer {
  /** Its running sender; set when it starts. */
  task: Promise<void> = Promise.resolve();
  /** Bytes that count against the sending limits. */
  retained: number;
  /** Its UUID once chosen. */
  transfer: string | undefined;
  /** Parts the peer allows to have been sent in total. */
  credit: number;
  accepted = false;
  cancelled = false;
  private wake: (() => void) | null = null;

  constructor(
    /** Bytes of the update. */
    readonly size: number,
    /** The hello it answers. */
    readonly request: string,
    /** The joiner's hello digest, for a pairing transfer. */
    readonly digest: string | undefined,
    private readonly clock: SyncClock,
  ) {
    this.retained = digest === undefined ? size : 0;
    this.credit = digest === undefined ? partCount(size) : 0;
  }

  /** Whether it is the sending side of a pairing. */
  get pairing(): boolean {
    return this.digest !== undefined;
  }

  /** Number of parts of the update. */
  get parts(): number {
    return partCount(this.size);
  }

  /**
   * Takes a grant of a pairing transfer when it comes in sequence: "accept" first, then "credit",
   * each raising the credit by exactly one window. `room` says whether an accept still fits the
   * retention limits. Answers whether the grant was taken.
   */
  grant(step: PairingStep, credit: number, room: (size: number) => boolean): boolean {
    if (this.cancelled || !this.pairing) return false;
    if (step !== (this.accepted ? 'credit' : 'accept')) return false;
    if (credit !== Math.min(this.parts, this.credit + SessionLimit.creditWindow)) return false;
    if (!this.accepted) {
      if (!room(this.size)) return false;
      this.accepted = true;
      this.retained = this.size;
    }
    this.credit = credit;
    this.wake?.();
    return true;
  }

  /** Stops it at its next step. */
  cancel(): void {
    this.cancelled = true;
    this.wake?.();
  }

  /**
   * Waits until part `index` is granted. Answers false when the transfer was cancelled or no
   * grant came for 15 s, which abandons it.
   */
  async granted(index: number): Promise<boolean> {
    while (!this.cancelled && index >= this.credit) {
      let timer: unknown;
      let timedOut = false;
      await new Promise<void>((resolve) => {
        this.wake = resolve;
        timer = this.clock.setTimeout(() => {
          timedOut = true;
          resolve();
        }, SessionLimit.grantTimeoutMs);
      });
      this.wake = null;
      this.clock.clearTimeout(timer);
      if (timedOut && index >= this.credit) return false;
    }
    return !this.cancelled;
  }
}

/** Waits one sending step. */
export function sendStep(clock: SyncClock): Promise<void> {
  return sleep(clock, SessionLimit.sendStepMs);
}
