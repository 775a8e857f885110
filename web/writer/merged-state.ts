/**
 * Keeping a work's sealed merged state fresh: written while the Writer is at rest, in idle time
 * after saves once enough has been appended since the last one, never on the way to "saved".
 */
import * as Y from 'yjs';
import { readWorkView } from '../model';
import { replayUpdates } from './replay';
import type { SaveState, WriterJournal } from './types';

/** Appended records since the kept merged state that make writing a new one worth it. */
export const MERGE_AFTER_RECORDS = 128;
/** Appended bytes since the kept merged state that make writing a new one worth it. */
export const MERGE_AFTER_BYTES = 524_288;
/** Quiet time after the last save before a merged state is written. */
export const MERGE_QUIET_MS = 2_000;
/** Longest wait for an idle moment once the quiet time has passed. */
const IDLE_TIMEOUT_MS = 5_000;

/**
 * Applies a merged state and the updates after it to an empty document, under the replay's
 * origin and rules, and reads the work once. Throws when the result is not a readable work;
 * the document is then to be thrown away.
 */
export async function applyMergedState(doc: Y.Doc, merged: Uint8Array, rest: readonly Uint8Array[]): Promise<void> {
  Y.applyUpdate(doc, merged, 'replay');
  // A state written whole applies whole: anything left waiting for missing parts is not one.
  if (doc.store.pendingStructs !== null || doc.store.pendingDs !== null) throw new Error('Incomplete merged state.');
  await replayUpdates(doc, rest, 'replay');
  // Later records left waiting on parts the state should have held: the plain replay decides.
  if (doc.store.pendingStructs !== null || doc.store.pendingDs !== null) throw new Error('Incomplete merged state.');
  readWorkView(doc);
}

/** What the keeper reads of its Writer. */
export interface MergingWriter {
  readonly doc: Y.Doc;
  readonly state: SaveState;
  readonly pending: readonly unknown[];
  readonly writing: boolean;
  readonly closed: boolean;
}

type IdleScope = { requestIdleCallback?: (run: () => void, options?: { timeout: number }) => number; cancelIdleCallback?: (handle: number) => void };

/** One open work's merged-state writer. */
export class MergedStateKeeper {
  private head: number | null = null;
  private records = 0;
  private bytes = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private idle: number | undefined;
  private running: Promise<boolean> | null = null;
  private stopped = false;

  constructor(
    private readonly journal: Pick<WriterJournal, 'mergedState'>,
    private readonly writer: MergingWriter,
  ) {}

  /** The journal as opened: its last head, and what the opening had to replay beyond a merged state. */
  opened(lastHead: number | null, replayed: readonly Uint8Array[]): void {
    this.head = lastHead;
    this.records = replayed.length;
    this.bytes = replayed.reduce((sum, u) => sum + u.length, 0);
  }

  /** One update appended at `head`. */
  appended(head: number, size: number): void {
    this.head = head;
    this.records++;
    this.bytes += size;
  }

  /** After a save that wrote: plans a write once enough accumulated, after a quiet time. */
  afterSave(): void {
    if (this.stopped || !this.journal.mergedState || !this.due()) return;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      const scope = globalThis as IdleScope;
      const run = () => {
        this.idle = undefined;
        if (!this.atRest()) return this.afterSave();
        void this.writeNow();
      };
      if (scope.requestIdleCallback) this.idle = scope.requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
      else run();
    }, MERGE_QUIET_MS);
  }

  /**
   * Writes the merged state of the document now when the Writer is at rest (nothing pending, no
   * append running: the document then holds exactly the journal up to its last head). Resolves
   * whether it wrote; a failure loses nothing and is not reported.
   */
  writeNow(): Promise<boolean> {
    if (this.running) return this.running.then(() => this.writeNow());
    const merged = this.journal.mergedState;
    if (!merged || this.head === null || !this.atRest()) return Promise.resolve(false);
    // Changes still waiting for parts from another device: the state is not whole, so not kept.
    if (this.writer.doc.store.pendingStructs !== null || this.writer.doc.store.pendingDs !== null) return Promise.resolve(false);
    const head = this.head;
    const covered = { records: this.records, bytes: this.bytes };
    const state = Y.encodeStateAsUpdate(this.writer.doc);
    const run = merged.write(state, head).then(
      (wrote) => {
        if (wrote) {
          this.records -= covered.records;
          this.bytes -= covered.bytes;
        }
        return wrote;
      },
      () => false,
    );
    this.running = run.finally(() => (this.running = null));
    return this.running;
  }

  /** Stops planning writes (the Writer closes); a write under way ends on its own. */
  stop(): void {
    this.stopped = true;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    if (this.idle !== undefined) (globalThis as IdleScope).cancelIdleCallback?.(this.idle);
    this.idle = undefined;
  }

  private due(): boolean {
    return this.records >= MERGE_AFTER_RECORDS || this.bytes >= MERGE_AFTER_BYTES;
  }

  private atRest(): boolean {
    const w = this.writer;
    return !w.closed && w.state === 'saved' && w.pending.length === 0 && !w.writing;
  }
}
