/** Stand-ins of the copies manager's tests: a controlled clock, a Library, Writers, copy files and a store. */
import { deferred, type Deferred } from '../testing';
import type { CopiesClock } from './clock';
import { DESTINATION_INVALID, type Destination } from './destination';
import type { DestinationStore } from './destination-store';
import { CopyCode } from './errors';
import type { CopiesLibrary, CopiesWriter, SealArchive } from './manager';
import type { CopyFiles, CopyFolder, CopyTarget, CopyWritten, NativeFolder } from './types';

const settleTurn = () => new Promise<void>((resolve) => setImmediate(resolve));

/** A clock whose time moves only when told; timers run in time order as it passes. */
export class TestClock implements CopiesClock {
  time = 1_700_000_000_000;
  private readonly timers = new Map<number, { at: number; run: () => void }>();
  private nextId = 1;

  now(): number {
    return this.time;
  }
  setTimeout(run: () => void, ms: number): unknown {
    const id = this.nextId++;
    this.timers.set(id, { at: this.time + ms, run });
    return id;
  }
  clearTimeout(handle: unknown): void {
    this.timers.delete(handle as number);
  }
  get pendingTimers(): number {
    return this.timers.size;
  }
  /** Moves time on by `ms`, running each timer due on the way and what its work sets off. */
  async advance(ms: number): Promise<void> {
    const end = this.time + ms;
    await settleTurn();
    for (;;) {
      let due: [number, { at: number; run: () => void }] | undefined;
      for (const entry of this.timers) if (entry[1].at <= end && (!due || entry[1].at < due[1].at)) due = entry;
      if (!due) break;
      this.timers.delete(due[0]);
      this.time = due[1].at;
      due[1].run();
      await settleTurn();
    }
    this.time = end;
    await settleTurn();
  }
}

/** Lets every pending promise chain run. */
export const settled = settleTurn;

/** A Writer as far as the copies manager reads one. */
export class TestWriter implements CopiesWriter {
  changeId = 0;
  versions: { id: string }[] = [];
  /** When set, `archiveData` fails with it once. */
  failArchive: string | null = null;
  /** Runs while archive data is read, to move the work meanwhile. */
  duringArchive: (() => void) | null = null;
  private readonly listeners = new Set<() => void>();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }
  /** One keystroke: a new revision, told to the listeners. */
  type(): void {
    this.changeId++;
    this.notify();
  }
  /** A version marked without any other change. */
  mark(id: string): void {
    this.versions = [{ id }, ...this.versions];
    this.notify();
  }
  notify(): void {
    for (const l of [...this.listeners]) l();
  }
  async archiveData(signal?: AbortSignal) {
    signal?.throwIfAborted();
    this.duringArchive?.();
    if (this.failArchive) {
      const code = this.failArchive;
      this.failArchive = null;
      throw new Error(code);
    }
    return { updates: [], versions: [], changeId: this.changeId } as never;
  }
}

/** The Library with one active Writer at a time. */
export class TestLibrary implements CopiesLibrary {
  writer: TestWriter | null;
  activeId: string | null;
  busy = false;
  private readonly listeners = new Set<() => void>();

  constructor(id: string, writer = new TestWriter()) {
    this.activeId = id;
    this.writer = writer;
  }
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }
  /** Switches to another work, as the Library does when the author opens one. */
  switchTo(id: string, writer = new TestWriter()): TestWriter {
    this.activeId = id;
    this.writer = writer;
    for (const l of [...this.listeners]) l();
    return writer;
  }
}

/** A native folder descriptor named after `n`. */
export function folder(n: number, name = `Dossier ${n}`): NativeFolder {
  return { kind: 'native-directory', id: n.toString(16).padStart(2, '0').repeat(32), name };
}

/** One write the copy files received. */
export interface WriteCall {
  readonly target: CopyTarget;
  readonly bytes: Uint8Array;
  readonly at: number;
}

/** Copy files that remember what they were asked. */
export class TestFiles implements CopyFiles {
  readonly kind = 'native' as const;
  readonly writes: WriteCall[] = [];
  readonly released: CopyFolder[] = [];
  readonly permissionAsks: boolean[] = [];
  /** The folders the picker answers, in turn; null stands for a dismissed picker. */
  picks: (CopyFolder | null)[] = [];
  permissionAnswer: 'granted' | 'denied' = 'granted';
  /** Answered to `permission` when asking the author. */
  askAnswer: 'granted' | 'denied' = 'granted';
  /** When set, the next write fails with it. */
  failWrite: string | null = null;
  /** When set, the next write waits for this to be settled. */
  hold: Deferred<void> | null = null;
  /** Writes finish even when cancelled, as a host that was already renaming the file does. */
  finishCancelled = false;

  constructor(private readonly clock: CopiesClock) {}

  async choose(): Promise<CopyFolder> {
    const next = this.picks.shift();
    if (!next) throw new DOMException('The folder choice was dismissed.', 'AbortError');
    return next;
  }
  async permission(_folder: CopyFolder, ask = false): Promise<'granted' | 'denied'> {
    this.permissionAsks.push(ask);
    return ask ? this.askAnswer : this.permissionAnswer;
  }
  async release(f: CopyFolder): Promise<void> {
    this.released.push(f);
  }
  async write(target: CopyTarget, bytes: Uint8Array, signal: AbortSignal): Promise<CopyWritten> {
    const held = this.hold;
    this.hold = null;
    if (held) await held.promise;
    if (signal.aborted && !this.finishCancelled) throw copyCancelled();
    if (this.failWrite) {
      const code = this.failWrite;
      this.failWrite = null;
      throw new Error(code);
    }
    this.writes.push({ target, bytes, at: this.clock.now() });
    return { sha256: '', bytes: bytes.length };
  }
  /** Holds the next write back until the returned deferred is settled. */
  holdNext(): Deferred<void> {
    this.hold = deferred<void>();
    return this.hold;
  }
}

const copyCancelled = () => new Error(CopyCode.cancelled);

/** An in-memory destination store; a work id in `damaged` reads as an invalid record. */
export class TestStore implements DestinationStore {
  readonly records = new Map<string, Destination>();
  readonly damaged = new Set<string>();
  readonly reads: string[] = [];
  closed = false;

  async read(bookId: string): Promise<Destination | null> {
    this.reads.push(bookId);
    if (this.damaged.has(bookId)) throw new Error(DESTINATION_INVALID);
    return this.records.get(bookId) ?? null;
  }
  async save(bookId: string, destination: Destination): Promise<void> {
    this.damaged.delete(bookId);
    this.records.set(bookId, destination);
  }
  async remove(bookId: string): Promise<void> {
    this.damaged.delete(bookId);
    this.records.delete(bookId);
  }
  close(): void {
    this.closed = true;
  }
}

/** Seals nothing: the bytes say which code and which revision they were made for. */
export const testSeal: SealArchive = async (data, _signal, code) => {
  const changeId = (data as unknown as { changeId: number }).changeId;
  return { bytes: new TextEncoder().encode(`${code}#${changeId}`), code };
};

/** What a copy written by {@link testSeal} says: its code and revision. */
export function sealedAs(bytes: Uint8Array): { code: string; changeId: number } {
  const [code, changeId] = new TextDecoder().decode(bytes).split('#');
  return { code, changeId: Number(changeId) };
}

/** Valid recovery codes of the tests. */
export const CODE_1 = 'MIRLR1.' + 'A'.repeat(43);
export const CODE_2 = 'MIRLR1.' + 'B'.repeat(42) + 'A';
/** A valid copy token. */
export const TOKEN_1 = '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d';
