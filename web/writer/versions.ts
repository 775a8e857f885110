/** The versions of a work: the list, making them (on demand and automatically), and reading them. */
import * as Y from 'yjs';
import { readWorkView, type WorkView } from '../model';
import type { VersionKind, VersionRecord } from '../storage';
import { WriterMessage } from './errors';
import { replayUpdates } from './replay';
import { flushSaved, type SavingWriter } from './saved';
import type { WriterJournal } from './types';

/** Least time between two automatic versions. */
export const AUTOMATIC_VERSION_MS = 300_000;

const noop = () => undefined;

/** What the versions need of their Writer. */
export interface VersionedWriter extends SavingWriter {
  readonly closed: boolean;
}

/** The version list of one open work and its serial checkpoint queue. */
export class Versions {
  private list: VersionRecord[] = [];
  private lastError: unknown;
  private lastAt: number;
  private queue: Promise<void> = Promise.resolve();
  private readonly handles = new Set<AbortController>();

  constructor(
    private readonly journal: WriterJournal,
    private readonly writer: VersionedWriter,
    private readonly changed: () => void,
    private readonly now: () => number,
    openedAt: number,
  ) {
    this.lastAt = openedAt;
  }

  /** The version records, newest first. */
  get versions(): readonly VersionRecord[] {
    return this.list;
  }

  /** The last error of version listing or automatic versions. */
  get versionError(): unknown {
    return this.lastError;
  }

  /** The time of the last version (the opening time until one is made). */
  get lastVersionAt(): number {
    return this.lastAt;
  }

  /** The cancel handles of version readings under way. */
  get readings(): ReadonlySet<AbortController> {
    return this.handles;
  }

  /** Resolves once every queued checkpoint has ended. */
  idle(): Promise<void> {
    return this.queue;
  }

  /**
   * Lists the versions; a work without any gets its "opening" version. A failure is kept, not
   * thrown. `listed` is the list already asked for, when the caller started reading it earlier.
   */
  async load(listed?: Promise<VersionRecord[]>): Promise<void> {
    const history = this.journal.history;
    if (!history) return;
    try {
      this.list = await (listed ?? history.list());
      if (this.list.length === 0) await this.checkpoint('opening');
    } catch (error) {
      this.lastError = error;
    }
  }

  /** After a save that wrote: an "automatic" version once five minutes passed since the last one. */
  afterWrite(): void {
    if (!this.journal.history || this.now() - this.lastAt < AUTOMATIC_VERSION_MS) return;
    this.lastAt = this.now();
    this.checkpoint('automatic').catch((error: unknown) => {
      this.lastError = error;
      this.changed();
    });
  }

  /** Makes a version now, after earlier ones; fails with the save error when the work cannot be saved. */
  checkpoint(kind: VersionKind, label = ''): Promise<VersionRecord> {
    const run = async (): Promise<VersionRecord> => {
      const history = this.journal.history;
      if (this.writer.closed || !history) throw new Error(WriterMessage.noHistory);
      await flushSaved(this.writer);
      const record = await history.mark(kind, label);
      this.list = [record, ...this.list];
      this.lastAt = this.now();
      this.lastError = undefined;
      this.changed();
      return record;
    };
    const result = this.queue.then(run, run);
    this.queue = result.then(noop, noop);
    return result;
  }

  /**
   * Replays a version into a scratch document and hands its view to `reader`; the scratch is
   * always destroyed. `signal`, and closing the Writer, cancel the reading.
   */
  async read<T>(versionId: string, signal: AbortSignal | undefined, reader: (view: WorkView, doc: Y.Doc, signal: AbortSignal) => T | Promise<T>): Promise<T> {
    const history = this.journal.history;
    if (this.writer.closed || !history) throw new Error(WriterMessage.noHistory);
    const handle = new AbortController();
    const forward = () => handle.abort(signal?.reason);
    if (signal?.aborted) forward();
    signal?.addEventListener('abort', forward, { once: true });
    this.handles.add(handle);
    const scratch = new Y.Doc();
    try {
      const updates = await history.replay(versionId);
      handle.signal.throwIfAborted();
      await replayUpdates(scratch, updates, 'replay', handle.signal);
      handle.signal.throwIfAborted();
      const result = await reader(readWorkView(scratch), scratch, handle.signal);
      handle.signal.throwIfAborted();
      return result;
    } finally {
      scratch.destroy();
      this.handles.delete(handle);
      signal?.removeEventListener('abort', forward);
    }
  }

  /** Cancels every reading under way (the Writer closes). */
  abortReadings(): void {
    for (const handle of this.handles) handle.abort();
    this.handles.clear();
  }
}
