/** The Library's state, shared by the modules of its operations; the Library shows it read-only. */
import type { Catalog, CatalogEntry } from '../storage';
import type { ReceiveOptions, ReceivedWork, SyncSession, SyncSessionOptions } from '../sync';
import type { Writer } from '../writer';
import { byCatalogOrder } from './entries';
import { LibraryCode } from './errors';
import type { BundledExample } from './examples/load';
import type { Eraser, JournalFactory } from './options';

/** Receives the work of a channel through the relay (the joining side of pairing). */
export type PairingReceiver = (channel: unknown, relay: string, peerTimeout: number, options: ReceiveOptions) => Promise<ReceivedWork>;

/** A separate copy made and not yet active: a retry with the same source and title reuses it. */
export interface PendingFork {
  readonly sourceId: string;
  readonly title: string;
  readonly id: string;
}

const noop = () => undefined;

/** Everything the Library knows and holds. Internal to this folder. */
export class LibraryCore {
  books: CatalogEntry[] = [];
  activeId: string | null = null;
  writer: Writer | null = null;
  busy = false;
  /** The last failure to project a title or details to the catalog. */
  catalogError: unknown = null;
  /** The last failure to install an example work. */
  exampleError: unknown = null;
  closed = false;
  pendingFork: PendingFork | null = null;
  /** Entries made by `importNew`, by the draft object that produced them. */
  readonly importReservations = new WeakMap<object, string>();
  /** Entries made by `importNew` that have not become active yet. */
  readonly pendingImportIds = new Set<string>();
  /** Stores of the active entry's title and details, one after the other. */
  titleQueue: Promise<void> = Promise.resolve();
  /** Stops projecting the active work's title. */
  stopTitles: () => void = noop;
  /** The active work's relay session. */
  continuity: SyncSession | null = null;
  /** A failure to start the session, or its capacity failure kept after it stopped. */
  syncError: unknown = null;
  /** The session start under way; a newer start or a stop makes it stale. */
  continuityAttempt: object | null = null;
  /** Stops relaying the session's changes. */
  detachContinuity: () => void = noop;
  /** Aborts the join under way; null when none runs. */
  pairingController: AbortController | null = null;

  private readonly listeners = new Set<() => void>();

  constructor(
    readonly catalog: Catalog,
    readonly journal: JournalFactory,
    readonly relay: string | null,
    readonly eraser: Eraser | null,
    readonly examples: readonly BundledExample[],
    readonly syncOptions: SyncSessionOptions = {},
    /** How a join receives the work. */
    readonly receive: PairingReceiver = () => Promise.reject(new Error('No pairing receiver.')),
  ) {}

  /** The active entry. */
  get activeEntry(): CatalogEntry | undefined {
    return this.books.find((b) => b.id === this.activeId);
  }

  /** Registers a change listener; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Tells every listener that the state changed. */
  emit(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        // One broken view must not stop the others or the operation that notified.
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  /** Forgets every listener (the Library closed). */
  dropListeners(): void {
    this.listeners.clear();
  }

  /** Lists the catalog again into `books`. */
  async list(): Promise<CatalogEntry[]> {
    this.books = await this.catalog.list();
    return this.books;
  }

  /** Puts a stored entry in `books` in catalog order, replacing the one with its id. */
  remember(entry: CatalogEntry): void {
    const rest = this.books.filter((b) => b.id !== entry.id);
    this.books = [...rest, entry].sort(byCatalogOrder);
  }

  /** Fails with `MIRL_LIBRARY_CLOSED` once the Library was closed. */
  assertOpen(): void {
    if (this.closed) throw new Error(LibraryCode.closed);
  }
}
