import { writeArchive as sealArchive, type WrittenArchive } from '../archive';
import { newUuid } from '../base';
import type { ArchiveData } from '../storage';
import { PAGE_CLOCK, type CopiesClock } from './clock';
import { nextSlot, type Destination } from './destination';
import { openDestinationStore, type DestinationStore } from './destination-store';
import { CopyCode } from './errors';
import { workStamp, type StampSource } from './stamp';
import type { CopyFiles, CopyFolder } from './types';

/** Where the copies manager stands. */
export type CopiesPhase = 'off' | 'loading' | 'pending' | 'writing' | 'ready' | 'permission' | 'failed';

/** What the manager uses of the active work's Writer. */
export interface CopiesWriter extends StampSource {
  subscribe(listener: () => void): () => void;
  archiveData(signal?: AbortSignal): Promise<ArchiveData>;
}

/** What the manager follows of the Library. */
export interface CopiesLibrary {
  readonly writer: CopiesWriter | null | undefined;
  readonly activeId: string | null | undefined;
  /** Another library operation runs. */
  readonly busy: boolean;
  subscribe(listener: () => void): () => void;
}

/** Seals archive data under a given recovery code. */
export type SealArchive = (data: ArchiveData, signal: AbortSignal, code: string) => Promise<WrittenArchive>;

/** What a copies manager is made of; tests replace the store, the clock and the sealing. */
export interface CopiesOptions {
  readonly library: CopiesLibrary;
  /** The copy-files adapter; none means the page offers no automatic copies. */
  readonly files: CopyFiles | null;
  readonly openStore?: () => Promise<DestinationStore>;
  readonly clock?: CopiesClock;
  readonly seal?: SealArchive;
}

/** The archive a folder choice seals its copies with: only its code is kept. */
export interface CopyArchive {
  readonly code: string;
}

/** Quiet time before a copy. */
export const COPY_DELAY = 15_000;
/** A copy never waits longer than this after the first change it holds. */
export const COPY_LATEST = 60_000;

const CHANGED_DURING_ARCHIVE = 'MIRL_CHANGED_DURING_ARCHIVE';
// The Writer refuses archive data while a keystroke is still being saved: the work moved, as above.
const WORK_NOT_SAVED = 'MIRL_WORK_NOT_SAVED';

interface Run {
  readonly promise: Promise<void>;
  readonly controller: AbortController;
  readonly bookId: string;
}

// Each step of a copy leaves a user-timing entry, so that its cost can be read from outside.
function timed(name: string, start: number): number {
  const end = performance.now();
  try {
    performance.measure(name, { start, end });
  } catch {
    // A platform without user timing still copies.
  }
  return end;
}

const codeOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === 'string' ? error : '');
const isAbort = (error: unknown): boolean => error instanceof DOMException && error.name === 'AbortError';

/**
 * Keeps an encrypted copy of the open work up to date in the folder the author chose for it: a
 * copy 15 seconds after the last change, and never later than a minute after the first one not
 * yet copied, alternating between two files so that a failed write leaves the previous copy.
 * Every late result of a previous work, folder or of a closed manager is dropped by generation.
 */
export class CopiesManager {
  private readonly library: CopiesLibrary;
  private readonly files: CopyFiles | null;
  private readonly openStore: () => Promise<DestinationStore>;
  private readonly clock: CopiesClock;
  private readonly seal: SealArchive;
  private readonly listeners = new Set<() => void>();

  private phaseNow: CopiesPhase = 'off';
  private destinationNow: Destination | null = null;
  private book = '';
  private generationNow = 0;
  private dirty = 0;
  private seen = '';
  private runningNow: Run | null = null;
  private choosing = false;
  private isClosed = false;
  private timer: unknown = null;
  private store: Promise<DestinationStore> | null = null;
  private writer: CopiesWriter | null = null;
  private dropWriter: (() => void) | null = null;
  private dropLibrary: (() => void) | null = null;
  private closing: Promise<void> | null = null;

  /** Quiet time in milliseconds before a copy. */
  readonly delay = COPY_DELAY;

  constructor(options: CopiesOptions) {
    this.library = options.library;
    this.files = options.files;
    this.openStore = options.openStore ?? openDestinationStore;
    this.clock = options.clock ?? PAGE_CLOCK;
    this.seal = options.seal ?? ((data, signal, code) => sealArchive(data, signal, code));
  }

  // ---- State, read-only ---------------------------------------------------------------------

  /** A copy-files adapter exists. */
  get supported(): boolean {
    return this.files !== null;
  }

  get phase(): CopiesPhase {
    return this.phaseNow;
  }

  /** The active work's destination. */
  get destination(): Destination | null {
    return this.destinationNow;
  }

  /** The active work's id. */
  get bookId(): string {
    return this.book;
  }

  /** Increases whenever the active work changes or the manager closes. */
  get generation(): number {
    return this.generationNow;
  }

  /** Time of the first change not yet in a copy; 0 when none. */
  get dirtySince(): number {
    return this.dirty;
  }

  /** The stamp of the work state last seen. */
  get revision(): string {
    return this.seen;
  }

  /** A copy write is in progress. */
  get running(): boolean {
    return this.runningNow !== null;
  }

  /** A folder choice or removal is under way. */
  get editingDestination(): boolean {
    return this.choosing;
  }

  get closed(): boolean {
    return this.isClosed;
  }

  /** Registers a listener of every change of state; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private setPhase(phase: CopiesPhase): void {
    this.phaseNow = phase;
    this.emit();
  }

  // ---- Following the work -------------------------------------------------------------------

  /** Opens the destination store and follows the Library's active work. */
  start(): void {
    // Without a way to write copies there is nothing to follow.
    if (this.isClosed || this.dropLibrary || !this.files) return;
    this.store = this.openStore();
    // Kept from being reported as unhandled; every use awaits it and sees its failure.
    this.store.catch(() => undefined);
    this.dropLibrary = this.library.subscribe(() => {
      if ((this.library.writer ?? null) !== this.writer) void this.follow();
    });
    void this.follow();
  }

  private async follow(): Promise<void> {
    if (this.isClosed) return;
    const generation = ++this.generationNow;
    this.cancelTimer();
    this.runningNow?.controller.abort();
    this.dropWriter?.();
    this.dropWriter = null;
    const writer = this.library.writer ?? null;
    this.writer = writer;
    if (writer) this.dropWriter = writer.subscribe(() => this.onWriterChange());
    this.book = writer ? (this.library.activeId ?? '') : '';
    this.destinationNow = null;
    this.dirty = 0;
    this.seen = '';
    this.setPhase('loading');
    const bookId = this.book;
    try {
      // A copy of this same work still winding down may yet record its slot: read after it.
      const running = this.runningNow;
      if (running && running.bookId === bookId) await running.promise;
      const destination = bookId && this.store ? await (await this.store).read(bookId) : null;
      if (generation !== this.generationNow) return;
      this.destinationNow = destination;
      this.setPhase(destination ? 'pending' : 'off');
      this.onWriterChange();
    } catch {
      if (generation === this.generationNow) this.setPhase('failed');
    }
  }

  private onWriterChange(): void {
    const writer = this.writer;
    if (!this.destinationNow || !writer || this.isClosed || this.phaseNow === 'loading') return;
    const stamp = workStamp(writer);
    if (stamp === this.seen) return;
    this.seen = stamp;
    if (this.dirty === 0) this.dirty = this.clock.now();
    // "failed" and "permission" wait for the author; a running copy reschedules when it ends.
    if (this.phaseNow === 'failed' || this.phaseNow === 'permission' || this.runningNow) return;
    this.schedule();
  }

  private schedule(): void {
    if (!this.destinationNow || this.isClosed || this.choosing) return;
    this.cancelTimer();
    const elapsed = this.clock.now() - this.dirty;
    const wait = Math.max(0, Math.min(this.delay, COPY_LATEST - elapsed));
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      void this.update();
    }, wait);
    this.setPhase('pending');
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  // ---- Writing a copy -----------------------------------------------------------------------

  /** Writes a copy now; while one runs, answers that one. */
  update(): Promise<void> {
    if (this.runningNow) return this.runningNow.promise;
    const destination = this.destinationNow;
    const writer = this.writer;
    const files = this.files;
    if (!destination || !writer || !files || this.isClosed || this.choosing) return Promise.resolve();
    this.cancelTimer();
    this.setPhase('writing');
    const generation = this.generationNow;
    const controller = new AbortController();
    const bookId = this.book;
    const promise = this.copy(generation, controller.signal, bookId, writer, files, destination).finally(() => {
      if (this.runningNow?.controller === controller) this.runningNow = null;
      // The work changed while this copy wound down: the new work's pending copy may go now.
      if (generation !== this.generationNow && this.destinationNow && this.phaseNow === 'pending') this.schedule();
      else this.emit();
    });
    this.runningNow = { promise, controller, bookId };
    return promise;
  }

  private async copy(generation: number, signal: AbortSignal, bookId: string, writer: CopiesWriter, files: CopyFiles, destination: Destination): Promise<void> {
    const current = () => generation === this.generationNow && !signal.aborted && !this.isClosed;
    try {
      if (this.library.busy) {
        this.dirty = this.clock.now();
        this.schedule();
        return;
      }
      const allowed = await files.permission(destination.directory, false);
      if (!current()) return;
      if (allowed !== 'granted') return this.setPhase('permission');

      const stamp = workStamp(writer);
      const started = performance.now();
      const data = await writer.archiveData(signal);
      if (workStamp(writer) !== stamp) throw new Error(CHANGED_DURING_ARCHIVE);
      const read = timed('mirl:copy-archive-data', started);
      const sealed = await this.seal(data, signal, destination.code);
      signal.throwIfAborted();
      const built = timed('mirl:copy-seal', read);
      const slot = nextSlot(destination);
      await files.write({ directory: destination.directory, slot, token: destination.token }, sealed.bytes, signal);
      timed('mirl:copy-write', built);

      // Recorded whatever happens next: the file is there, and the next copy must go to the other slot.
      const next: Destination = { ...destination, slot, savedAt: this.clock.now() };
      const store = await this.requireStore();
      await store.save(bookId, next);
      if (!current()) return;
      this.destinationNow = next;
      this.dirty = 0;
      if (workStamp(writer) !== stamp) {
        this.dirty = this.clock.now();
        this.schedule();
      } else {
        this.seen = stamp;
        this.setPhase('ready');
      }
    } catch (error) {
      if (!current()) return;
      const code = codeOf(error);
      if (code === CHANGED_DURING_ARCHIVE || code === WORK_NOT_SAVED) {
        this.dirty = this.clock.now();
        this.schedule();
      } else {
        this.setPhase(code === CopyCode.permission ? 'permission' : 'failed');
      }
    }
  }

  private requireStore(): Promise<DestinationStore> {
    if (!this.store) return Promise.reject(new Error('The copies manager was not started.'));
    return this.store;
  }

  private async settleRunning(): Promise<void> {
    const running = this.runningNow;
    if (running) await running.promise.catch(() => undefined);
  }

  // ---- The author's actions -----------------------------------------------------------------

  /** Chooses a folder and makes it the destination, sealing copies with the archive's code. */
  async configure(archive: CopyArchive): Promise<void> {
    const files = this.files;
    if (!files || this.choosing || this.isClosed) return;
    this.choosing = true;
    const generation = this.generationNow;
    const bookId = this.book;
    this.cancelTimer();
    this.runningNow?.controller.abort();
    this.emit();
    let chosen: CopyFolder | null = null;
    let saved = false;
    try {
      chosen = await files.choose();
      if (generation !== this.generationNow) return;
      await this.settleRunning();
      if (generation !== this.generationNow) return;
      const previous = this.destinationNow;
      const next: Destination = { directory: chosen, code: archive.code, token: newUuid(), slot: 0, savedAt: null };
      await (await this.requireStore()).save(bookId, next);
      saved = true;
      if (previous) await files.release(previous.directory).catch(() => undefined);
      if (generation !== this.generationNow) return;
      this.destinationNow = next;
      this.dirty = this.clock.now();
      this.phaseNow = 'pending';
    } catch (error) {
      // A dismissed picker is no failure: what was there stays.
      if (!isAbort(error) && generation === this.generationNow) this.phaseNow = 'failed';
    } finally {
      if (chosen && !saved) await files.release(chosen).catch(() => undefined);
      // The copy this choice cancelled must be over before the next one starts.
      await this.settleRunning();
      this.choosing = false;
      if (generation === this.generationNow && !this.isClosed && this.phaseNow !== 'failed') {
        if (this.destinationNow) void this.update();
        else this.setPhase('off');
      } else if (this.destinationNow && this.phaseNow === 'pending') {
        this.schedule();
      } else {
        this.emit();
      }
    }
  }

  /** Chooses another folder, keeping the current code. */
  replaceDestination(): Promise<void> {
    const destination = this.destinationNow;
    if (!destination) return Promise.resolve();
    return this.configure({ code: destination.code });
  }

  /** Asks for folder access again, asking the author this time, then copies. */
  async allow(): Promise<void> {
    const destination = this.destinationNow;
    const files = this.files;
    if (!destination || !files || this.isClosed) return;
    const generation = this.generationNow;
    let answer: 'granted' | 'denied' = 'denied';
    try {
      answer = await files.permission(destination.directory, true);
    } catch {
      answer = 'denied';
    }
    if (generation !== this.generationNow || this.isClosed) return;
    if (answer === 'granted') return this.update();
    this.setPhase('permission');
  }

  /** Stops copying this work and forgets its destination; the copies already written stay. */
  async stop(): Promise<void> {
    const files = this.files;
    if (!files || this.choosing || this.isClosed) return;
    this.choosing = true;
    const generation = this.generationNow;
    const bookId = this.book;
    this.cancelTimer();
    this.runningNow?.controller.abort();
    this.emit();
    try {
      await this.settleRunning();
      const destination = this.destinationNow;
      if (destination) await files.release(destination.directory);
      // Also clears a damaged record, which has no folder to give up.
      await (await this.requireStore()).remove(bookId);
      if (generation !== this.generationNow) return;
      this.destinationNow = null;
      this.dirty = 0;
      this.phaseNow = 'off';
    } catch {
      if (generation === this.generationNow) this.phaseNow = 'failed';
    } finally {
      this.choosing = false;
      this.emit();
    }
  }

  /**
   * Closes the manager: no copy starts again, the one running is cancelled. Resolves once nothing
   * runs and the store is closed, so a window may close without leaving a copy half-written.
   */
  close(): Promise<void> {
    if (this.closing) return this.closing;
    this.isClosed = true;
    this.generationNow++;
    this.cancelTimer();
    this.runningNow?.controller.abort();
    this.dropWriter?.();
    this.dropLibrary?.();
    this.dropWriter = this.dropLibrary = null;
    this.writer = null;
    this.destinationNow = null;
    this.listeners.clear();
    const store = this.store;
    this.closing = (async () => {
      await this.settleRunning();
      if (store) await store.then((s) => s.close()).catch(() => undefined);
    })();
    return this.closing;
  }
}
