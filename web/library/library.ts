import * as Y from 'yjs';
import {
  initializeFromDraft,
  initializeWork,
  isClean,
  isCleanTitle,
  Limit,
  NewWorkTitles,
  newUuid,
  Origin,
  readWorkView,
  renameWork,
  setDetails,
  WorkKey,
  workMap,
  type ImportDraft,
  type WorkDetails,
  type WorkView,
} from '../model';
import { eraseWork, openCatalog, openJournal, type Catalog, type CatalogEntry, type OpenOptions } from '../storage';
import { Writer, type WriterJournal } from '../writer';
import { isPackaged, nativeRelay } from '../host';
import { encodeNewWork, fromBase64Url, toBase64Url } from './encoding';
import { NOVELLA_EXAMPLE, SCREENPLAY_EXAMPLE, type BundledExample } from './examples/load';
import { buildSeparateCopy } from './fork';
import { checkRelayEndpoint, chooseRelayEndpoint } from './relay';
import { buildExampleWork, hasEarlierNovellaShape, hasEarlierNovellaTexts, isUntouchedJournal, missingDetails, presentNovella } from './install';
import { NOVELLA_TITLE } from './examples/drafts';

/** Opens the Journal of a work; null names the legacy work database. */
export type JournalFactory = (workId: string | null, options?: OpenOptions) => Promise<WriterJournal>;
/** Opens the Catalog of the library database. */
export type CatalogOpener = (options?: OpenOptions) => Promise<Catalog>;
/** Erases a work database; null names the legacy work database. */
export type Eraser = (workId: string | null) => Promise<void>;

/** First-work titles of a new library. */
export interface InitialWork {
  readonly title: string;
  readonly chapter: string;
  readonly scene: string;
}

/** Options of {@link Library.open}. Every replacement stands in for the platform default. */
export interface LibraryOptions {
  /** Open exactly this work ("explicit" opening): nothing is created, installed or erased. */
  readonly bookId?: string;
  readonly initial?: InitialWork;
  readonly catalog?: CatalogOpener;
  readonly journal?: JournalFactory;
  /** The relay endpoint, or null for none. */
  readonly relay?: string | null;
  /** Receives pairing results (used once pairing exists). */
  readonly receiver?: unknown;
  /** Null turns erasing off. */
  readonly eraser?: Eraser | null;
  /** False turns both example works off. */
  readonly example?: boolean;
  /** False turns the screenplay example off. */
  readonly screenplayExample?: boolean;
}

/** Details given to {@link Library.updateDetails}. */
export interface DetailsInput {
  readonly title: string;
  readonly author: string;
  readonly summary: string;
}

/** Sync state as the interface shows it. */
export type SyncState = 'off' | 'disconnected' | 'connecting' | 'connected' | 'failed';

interface PendingFork {
  readonly sourceId: string;
  readonly title: string;
  readonly id: string;
}

const CREATE_TITLE = 'Choose a title of up to 160 characters.';
const noop = () => undefined;

/** The projected fields of a work: [title, author, summary, language]. */
function projection(title: unknown, details: WorkDetails | undefined): string {
  return JSON.stringify([title, details?.author ?? null, details?.summary ?? null, details?.language ?? null]);
}

// Cheap to compute on every save: the raw keys, without reading the whole work.
function rawProjection(doc: Y.Doc): string {
  const work = workMap(doc);
  const get = (key: string) => (work.has(key) ? work.get(key) : null);
  return JSON.stringify([get(WorkKey.title), get(WorkKey.author), get(WorkKey.summary), get(WorkKey.language)]);
}

function withoutErasing(entry: CatalogEntry): CatalogEntry {
  if (entry.erasing === undefined) return entry;
  const { erasing: _erasing, ...rest } = entry;
  return rest;
}

function byCatalogOrder(a: CatalogEntry, b: CatalogEntry): number {
  return a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

const defaultJournal: JournalFactory = (workId, options) => openJournal(workId, options);
const defaultEraser: Eraser = (workId) => eraseWork(workId);

function defaultRelay(): string | null {
  return chooseRelayEndpoint({ packaged: isPackaged(), nativeRelay: nativeRelay(), location: globalThis.location });
}

/** Writes the first content of a work from its catalog entry, when its journal is empty. */
function initializerFor(entry: CatalogEntry): (doc: Y.Doc) => void {
  return (doc) => {
    if (entry.ready) throw new Error('MIRL_WORK_JOURNAL_MISSING');
    if (entry.recovery !== undefined) throw new Error('MIRL_RECOVERY_FILE_REQUIRED');
    if (entry.bootstrap !== undefined) {
      Y.applyUpdate(doc, fromBase64Url(entry.bootstrap), Origin.initialize);
      readWorkView(doc);
      return;
    }
    if (entry.initial) {
      initializeWork(doc, entry.title, entry.initial.chapter, entry.initial.scene);
      return;
    }
    throw new Error('MIRL_WORK_JOURNAL_MISSING');
  };
}

/**
 * The library of works: the catalog, the active work and its Writer, and every operation that
 * involves more than one work. One exists while the application runs; the interface renders from
 * its state and is told of changes through `subscribe`.
 */
export class Library {
  readonly catalog: Catalog;
  /** The Journal factory: work id or null (legacy) → Journal. */
  readonly journal: JournalFactory;
  readonly relay: string | null;
  readonly eraser: Eraser | null;
  readonly receiver: unknown;
  books: CatalogEntry[] = [];
  activeId: string | null = null;
  writer: Writer | null = null;
  busy = false;
  /** The last failure to project a title or details to the catalog. */
  catalogError: unknown = null;
  /** The last failure to install an example work. */
  exampleError: unknown = null;
  closed = false;
  /** The relay session of the active work (none until sync exists). */
  continuity: { readonly state: SyncState; readonly error?: unknown } | null = null;
  syncError: unknown = null;
  pairingController: AbortController | null = null;
  pendingFork: PendingFork | null = null;
  /** Entries made by `importNew`, by the draft object that produced them. */
  readonly importReservations = new WeakMap<object, string>();
  /** Entries made by `importNew` that have not become active yet. */
  readonly pendingImportIds = new Set<string>();

  private readonly examples: readonly BundledExample[];
  private readonly listeners = new Set<() => void>();
  private titleQueue: Promise<void> = Promise.resolve();
  private stopTitles: () => void = noop;

  private constructor(catalog: Catalog, options: LibraryOptions, relay: string | null, examples: readonly BundledExample[]) {
    this.catalog = catalog;
    this.journal = options.journal ?? defaultJournal;
    this.eraser = options.eraser === undefined ? defaultEraser : options.eraser;
    this.receiver = options.receiver;
    this.relay = relay;
    this.examples = examples;
  }

  // ---- Derived state ----------------------------------------------------------------------

  /** The active entry. */
  get activeEntry(): CatalogEntry | undefined {
    return this.books.find((b) => b.id === this.activeId);
  }

  /** The active work is shared (it has a sync channel). */
  get linked(): boolean {
    return this.activeEntry?.channel !== undefined;
  }

  /** A relay endpoint exists, so works can be paired. */
  get canPair(): boolean {
    return this.relay !== null;
  }

  /** Works can be erased from this device. */
  get canErase(): boolean {
    return this.eraser !== null;
  }

  /** A pairing is under way. */
  get pairing(): boolean {
    return this.pairingController !== null;
  }

  /** "failed" with a sync error, else the relay session's state, else "disconnected" when shared, else "off". */
  get syncState(): SyncState {
    if (this.syncError !== null) return 'failed';
    if (this.continuity) return this.continuity.state;
    return this.linked ? 'disconnected' : 'off';
  }

  /** The stored sync error, else the relay session's own. */
  get syncFailure(): unknown {
    return this.syncError ?? this.continuity?.error ?? null;
  }

  /** Presence of the other participants (none until presence exists). */
  get presence(): readonly unknown[] {
    return [];
  }

  /** When the active work last converged with its relay room (none until sync exists). */
  get lastConvergedAt(): number | null {
    return null;
  }

  // ---- Notification -----------------------------------------------------------------------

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

  /** Runs one library operation at a time; `MIRL_LIBRARY_BUSY` while another runs or after close. */
  async run<T>(task: () => Promise<T>): Promise<T> {
    if (this.closed || this.busy) throw new Error('MIRL_LIBRARY_BUSY');
    this.busy = true;
    this.emit();
    try {
      return await task();
    } finally {
      this.busy = false;
      this.emit();
    }
  }

  // ---- Opening ----------------------------------------------------------------------------

  /**
   * Lists the works the opening failure screen can offer: {id, title} of each entry that is
   * ready, not archived and not being erased, in catalog order. Creates nothing.
   */
  static async startupChoices(options: Pick<LibraryOptions, 'catalog'> = {}): Promise<{ id: string; title: string }[]> {
    const catalog = await (options.catalog ?? openCatalog)({ existingOnly: true });
    try {
      return (await catalog.list()).filter((b) => b.ready && !b.archived && !b.erasing).map((b) => ({ id: b.id, title: b.title }));
    } finally {
      catalog.close();
    }
  }

  /** Opens the library and its active work (exactly `bookId` when given). */
  static async open(options: LibraryOptions = {}): Promise<Library> {
    const explicit = options.bookId !== undefined;
    const catalog = await (options.catalog ?? openCatalog)({ existingOnly: explicit });
    let library: Library;
    try {
      const relay = options.relay !== undefined ? checkRelayEndpoint(options.relay) : defaultRelay();
      const examples: BundledExample[] = [];
      if (!explicit && options.example !== false) {
        examples.push(NOVELLA_EXAMPLE);
        if (options.screenplayExample !== false) examples.push(SCREENPLAY_EXAMPLE);
      }
      library = new Library(catalog, options, relay, examples);
    } catch (error) {
      catalog.close();
      throw error;
    }
    let firstWriter: Writer | null = null;
    try {
      await library.start(options, explicit, (writer) => (firstWriter = writer));
      return library;
    } catch (error) {
      (firstWriter as Writer | null)?.close();
      library.close();
      throw error;
    }
  }

  private async start(options: LibraryOptions, explicit: boolean, keep: (writer: Writer) => void): Promise<void> {
    await this.list();
    if (!explicit) {
      // Erasures confirmed before an interruption are finished first; a failure waits for the next start.
      for (const entry of this.books.filter((b) => b.erasing)) await this.finishErasure(entry).catch(noop);
      if (this.books.some((b) => b.erasing)) await this.list().catch(noop);
    }
    let legacyWriter: Writer | null = null;
    if (!explicit && this.books.length === 0) {
      const initial = options.initial ?? NewWorkTitles.fr;
      legacyWriter = await Writer.open(await this.journal(null), (doc) => initializeWork(doc, initial.title, initial.chapter, initial.scene));
      keep(legacyWriter);
      await this.catalog.adoptLegacy(legacyWriter.work.title);
      await this.list();
    }
    const entry = await this.pickStartEntry(options.bookId);
    let writer: Writer;
    if (legacyWriter && entry.legacy) {
      writer = legacyWriter;
      await this.projectBook(entry, writer);
    } else {
      legacyWriter?.close();
      writer = await this.openBook(entry, this.journal, explicit);
      keep(writer);
      if (explicit) await this.catalog.select(entry.id);
    }
    this.writer = writer;
    this.activeId = entry.id;
    this.startProjecting();
    await this.titleQueue;
    await this.installExamples();
    this.startContinuity();
  }

  private async pickStartEntry(bookId: string | undefined): Promise<CatalogEntry> {
    const missing = () => new Error('MIRL_LIBRARY_ACTIVE_MISSING');
    if (bookId !== undefined) {
      const entry = this.books.find((b) => b.id === bookId);
      if (!entry || entry.archived || !entry.ready || entry.erasing) throw missing();
      return entry;
    }
    const usable = (b: CatalogEntry | undefined) => b !== undefined && !b.archived && !b.erasing;
    const activeId = await this.catalog.active();
    const active = this.books.find((b) => b.id === activeId);
    // An "active" id left on an entry set aside since (a failed switch restores it best-effort)
    // must not lock the author out: the first work in the library opens instead.
    const entry = usable(active) ? active : this.books.find((b) => usable(b));
    if (!entry) throw missing();
    return entry;
  }

  /** Lists the catalog again into `books`. */
  private async list(): Promise<CatalogEntry[]> {
    this.books = await this.catalog.list();
    return this.books;
  }

  private remember(entry: CatalogEntry): void {
    const rest = this.books.filter((b) => b.id !== entry.id);
    this.books = [...rest, entry].sort(byCatalogOrder);
  }

  /**
   * Opens the Writer of an entry. An empty journal is created from the entry's way of creation;
   * the entry is then marked ready and its title and details are projected. A failure closes the
   * Writer.
   */
  async openBook(entry: CatalogEntry, journal: JournalFactory = this.journal, existingOnly = false): Promise<Writer> {
    const writer = await Writer.open(await journal(entry.legacy ? null : entry.id, { existingOnly }), initializerFor(entry));
    try {
      let current = entry;
      if (!entry.ready) {
        const { bootstrap: _bootstrap, ...rest } = withoutErasing(entry);
        current = { ...rest, ready: true, initial: null };
        await this.catalog.put(current);
        this.remember(current);
      }
      await this.projectBook(current, writer);
      return writer;
    } catch (error) {
      writer.close();
      throw error;
    }
  }

  // ---- Projection of titles and details ---------------------------------------------------

  /** Stores the work's title and details in its entry when they differ; a failure sets `catalogError`. */
  async projectBook(entry: CatalogEntry, writer: Writer): Promise<CatalogEntry> {
    const view: WorkView = writer.work;
    if (projection(entry.title, entry.details) === projection(view.title, view.details)) return entry;
    const { details: _details, ...rest } = withoutErasing(entry);
    const next: CatalogEntry = view.details ? { ...rest, title: view.title, details: { ...view.details } } : { ...rest, title: view.title };
    try {
      await this.catalog.put(next);
    } catch (error) {
      this.catalogError = error;
      this.emit();
      throw error;
    }
    this.catalogError = null;
    this.remember(entry.erasing ? { ...next, erasing: true } : next);
    this.emit();
    return next;
  }

  private startProjecting(): void {
    this.stopTitles();
    const writer = this.writer;
    const id = this.activeId;
    if (!writer || id === null) return;
    let last: string | null = null;
    const check = () => {
      if (writer.state !== 'saved' || writer.closed) return;
      const now = rawProjection(writer.doc);
      if (now === last) return;
      last = now;
      this.titleQueue = this.titleQueue.then(async () => {
        const entry = this.books.find((b) => b.id === id);
        if (!entry || writer.closed) return;
        try {
          await this.projectBook(entry, writer);
        } catch {
          // Forget what was projected, so that the next change tries again.
          last = null;
        }
      });
    };
    const unsubscribe = writer.subscribe(check);
    this.stopTitles = () => {
      unsubscribe();
      this.stopTitles = noop;
    };
    check();
  }

  /** Settles the active Writer (its save error, or `MIRL_WORK_NOT_SAVED`, when not saved), then the title queue. */
  async settled(): Promise<void> {
    const writer = this.writer;
    if (writer) await settleWriter(writer);
    await this.titleQueue;
  }

  // ---- Sync hooks (no relay session yet) --------------------------------------------------

  /** Starts the relay session of the active work, when it is shared and a relay is known. */
  startContinuity(): void {
    // The relay session plugs in here.
  }

  /** Stops the relay session of the active work. */
  stopContinuity(): void {
    this.continuity = null;
  }

  /** Cancels a pairing under way. */
  cancelPairing(): void {
    this.pairingController?.abort();
    this.pairingController = null;
  }

  // ---- Activation -------------------------------------------------------------------------

  private assertOpen(): void {
    if (this.closed) throw new Error('MIRL_LIBRARY_CLOSED');
  }

  /** Makes `entry` the active work; on failure the previous work stays active and open. */
  private async activate(entry: CatalogEntry, given?: Writer): Promise<void> {
    const writer = given ?? (await this.openBook(entry));
    const previousId = this.activeId;
    let stopped = false;
    try {
      this.assertOpen();
      await this.settled();
      this.assertOpen();
      await this.catalog.select(entry.id);
      this.assertOpen();
      this.stopContinuity();
      stopped = true;
      await this.settled();
      this.assertOpen();
    } catch (error) {
      writer.close();
      if (previousId !== null && !this.closed) await this.catalog.select(previousId).catch(noop);
      if (stopped && !this.closed) this.startContinuity();
      throw error;
    }
    this.stopTitles();
    this.writer?.close();
    this.writer = writer;
    this.activeId = entry.id;
    this.syncError = null;
    this.pendingImportIds.delete(entry.id);
    if (this.pendingFork?.id === entry.id) this.pendingFork = null;
    this.startProjecting();
    this.startContinuity();
    this.emit();
  }

  /** Opens another work of the library. */
  select(id: string): Promise<void> {
    return this.run(async () => {
      if (id === this.activeId) return;
      const entry = this.books.find((b) => b.id === id);
      if (!entry || entry.archived || entry.erasing) throw new Error('MIRL_BOOK_NOT_FOUND');
      await this.settled();
      await this.activate(entry);
    });
  }

  /** Creates a new work with these titles and opens it; returns its id. */
  create(title: string, chapterTitle: string, sceneTitle: string): Promise<string> {
    return this.run(async () => {
      const [t, chapter, scene] = [title, chapterTitle, sceneTitle].map((s) => (typeof s === 'string' ? s.trim() : ''));
      if ([t, chapter, scene].some((s) => s === '' || s.length > Limit.title)) throw new Error(CREATE_TITLE);
      await this.settled();
      const entry: CatalogEntry = { id: newUuid(), title: t, createdAt: Date.now(), archived: false, legacy: false, ready: false, initial: { chapter, scene } };
      await this.catalog.put(entry);
      this.remember(entry);
      await this.activate(entry);
      return entry.id;
    });
  }

  /** Opens an import draft as a new work; a retry with the same draft reuses its entry. Returns the id. */
  importNew(draft: ImportDraft): Promise<string> {
    return this.run(async () => {
      const reserved = typeof draft === 'object' && draft !== null ? this.importReservations.get(draft) : undefined;
      if (reserved !== undefined && this.pendingImportIds.has(reserved)) {
        const entry = (await this.list()).find((b) => b.id === reserved);
        if (!entry || entry.archived || entry.erasing) throw new Error('MIRL_BOOK_NOT_FOUND');
        await this.settled();
        await this.activate(entry);
        return entry.id;
      }
      const scratch = new Y.Doc();
      let update: Uint8Array;
      let title: string;
      try {
        initializeFromDraft(scratch, draft);
        title = readWorkView(scratch).title;
        update = encodeNewWork(scratch);
      } finally {
        scratch.destroy();
      }
      await this.settled();
      const entry: CatalogEntry = {
        id: newUuid(),
        title,
        createdAt: Date.now(),
        archived: false,
        legacy: false,
        ready: false,
        initial: null,
        bootstrap: toBase64Url(update),
      };
      await this.catalog.put(entry);
      this.remember(entry);
      this.importReservations.set(draft, entry.id);
      this.pendingImportIds.add(entry.id);
      await this.activate(entry);
      return entry.id;
    });
  }

  /** Changes a work's title, author and summary (archived works too). */
  updateDetails(id: string, input: DetailsInput): Promise<void> {
    const { title, author, summary } = (input ?? {}) as Partial<DetailsInput>;
    if (
      !isCleanTitle(title) ||
      typeof author !== 'string' ||
      author.length > Limit.author ||
      !isClean(author) ||
      typeof summary !== 'string' ||
      summary.length > Limit.summary ||
      !isClean(summary)
    ) {
      return Promise.reject(new Error('MIRL_INVALID_WORK_DETAILS'));
    }
    return this.run(async () => {
      await this.settled();
      const entry = (await this.list()).find((b) => b.id === id);
      if (!entry || entry.erasing) throw new Error('MIRL_BOOK_NOT_FOUND');
      const own = id === this.activeId && this.writer ? null : await this.openBook(entry);
      const writer = own ?? (this.writer as Writer);
      try {
        const t = title.trim();
        writer.doc.transact(() => {
          if (writer.work.title !== t) renameWork(writer.doc, t);
          setDetails(writer.doc, { author: author.trim(), summary: summary.trim() });
        }, Origin.details);
        await settleWriter(writer);
        await this.projectBook(this.books.find((b) => b.id === id) ?? entry, writer);
      } finally {
        own?.close();
      }
    });
  }

  /** Sets a work aside (or returns it to the library). The active work cannot be archived. */
  archive(id: string, archived: boolean): Promise<void> {
    return this.run(async () => {
      if (id === this.activeId) throw new Error('MIRL_CANNOT_ARCHIVE_CURRENT');
      const entry = (await this.list()).find((b) => b.id === id);
      if (!entry || entry.erasing) throw new Error('MIRL_BOOK_NOT_FOUND');
      const next = { ...entry, archived: archived === true };
      await this.catalog.put(next);
      this.remember(next);
    });
  }

  /** Erases an archived work from this device once its exact title was typed. */
  eraseArchived(id: string, typedTitle: string): Promise<void> {
    return this.run(async () => {
      if (!this.eraser) throw new Error('MIRL_ERASE_UNAVAILABLE');
      await this.settled();
      if (id === this.activeId) throw new Error('MIRL_ERASE_CONFIRMATION_REQUIRED');
      await this.catalog.prepareErase(id, typedTitle);
      const entry = (await this.list()).find((b) => b.id === id);
      if (!entry?.erasing) throw new Error('MIRL_BOOK_NOT_FOUND');
      this.emit();
      await this.finishErasure(entry);
    });
  }

  /** Finishes a confirmed erasure: the work database, then the catalog entry. */
  async finishErasure(entry: CatalogEntry): Promise<void> {
    if (!entry.archived || !entry.erasing || !this.eraser) throw new Error('MIRL_ERASE_UNAVAILABLE');
    await this.eraser(entry.legacy ? null : entry.id);
    await this.catalog.finishErase(entry.id);
    await this.list();
  }

  /** Makes an independent, unshared copy of the active shared work and opens it; returns its id. */
  fork(title: string): Promise<string> {
    return this.run(async () => {
      const source = this.activeEntry;
      const writer = this.writer;
      if (!source || !writer || source.channel === undefined) throw new Error('MIRL_FORK_NOT_SHARED');
      if (writer.state !== 'saved') throw new Error('MIRL_WORK_NOT_SAVED');
      if (!isCleanTitle(title)) throw new Error('MIRL_INVALID_FORK');
      const t = title.trim();
      const pending = this.pendingFork;
      if (pending && pending.sourceId === source.id && pending.title === t) {
        const entry = this.books.find((b) => b.id === pending.id);
        if (entry && !entry.archived && !entry.erasing) {
          await this.settled();
          await this.activate(entry);
          return entry.id;
        }
      }
      const { update, details } = buildSeparateCopy(writer.doc, t);
      await this.settled();
      this.assertOpen();
      const base = { id: newUuid(), title: t, createdAt: Date.now(), archived: false, legacy: false, ready: false, initial: null, bootstrap: toBase64Url(update) };
      const entry: CatalogEntry = details ? { ...base, details } : base;
      await this.catalog.put(entry);
      this.remember(entry);
      this.pendingFork = { sourceId: source.id, title: t, id: entry.id };
      await this.activate(entry);
      return entry.id;
    });
  }

  // ---- Examples ---------------------------------------------------------------------------

  private async installExamples(): Promise<void> {
    let failure: unknown = null;
    for (const example of this.examples) {
      try {
        await this.installBundledExample(example);
      } catch (error) {
        failure ??= error;
      }
    }
    this.exampleError = failure;
    this.emit();
  }

  /** Tries the example works again after a failure. */
  retryExample(): Promise<void> {
    return this.run(async () => {
      await this.settled();
      await this.installExamples();
    });
  }

  /**
   * Installs one example work unless this device already holds it (or held it: an erased
   * example's reservation stays), then brings an untouched earlier novella layout up to date and
   * writes the details the work lacks.
   */
  async installBundledExample(example: BundledExample): Promise<void> {
    let draft: ImportDraft | null = null;
    if (!(await this.list()).some((b) => b.example === example.id)) {
      draft = await example.load();
      const { update, view } = buildExampleWork(draft, example.details);
      const base = {
        id: newUuid(),
        title: view.title,
        createdAt: Date.now(),
        archived: false,
        legacy: false,
        ready: false,
        initial: null,
        bootstrap: toBase64Url(update),
        example: example.id,
      };
      await this.catalog.reserveExample(view.details ? { ...base, details: view.details } : base);
      await this.list();
    }
    const entry = this.books.find((b) => b.example === example.id);
    if (!entry || entry.archived || entry.erasing || entry.channel !== undefined) return;
    const own = entry.id === this.activeId && this.writer ? null : await this.openBook(entry);
    const writer = own ?? (this.writer as Writer);
    try {
      if (example.id === NOVELLA_EXAMPLE.id && writer.state === 'saved' && hasEarlierNovellaShape(writer.work, NOVELLA_TITLE)) {
        const revision = writer.changeId;
        draft ??= await example.load();
        const untouched = hasEarlierNovellaTexts(writer.work, draft) && (await isUntouchedJournal(writer));
        if (untouched && writer.changeId === revision && writer.state === 'saved') {
          presentNovella(writer);
          await writer.flush();
          if (writer.state !== 'saved') throw writer.error ?? new Error('MIRL_WORK_NOT_SAVED');
        }
      }
      const missing = missingDetails(writer.work.details, example.details);
      if (missing) {
        setDetails(writer.doc, missing);
        await settleWriter(writer);
      }
      await this.projectBook(this.books.find((b) => b.id === entry.id) ?? entry, writer);
    } finally {
      own?.close();
    }
  }

  // ---- Leaving ----------------------------------------------------------------------------

  /**
   * Settles every pending save, stops sync and runs `action` (closing the window, reloading for
   * an update); sync restarts when the action fails.
   */
  reloadAfterSaving<T>(action: () => T | Promise<T>): Promise<T> {
    // One library operation: a close request while another operation runs is
    // refused (busy) rather than ending the page in the middle of it.
    return this.run(async () => {
      await this.settled();
      this.stopContinuity();
      try {
        await this.settled();
        return await action();
      } catch (error) {
        if (!this.closed) this.startContinuity();
        throw error;
      }
    });
  }

  /** Closes the library: its active Writer and its Catalog. Later operations fail with `MIRL_LIBRARY_BUSY`. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.cancelPairing();
    this.stopTitles();
    this.stopContinuity();
    this.writer?.close();
    this.catalog.close();
    this.emit();
    this.listeners.clear();
  }
}

/** Settles a Writer; not "saved" afterwards fails with its save error or `MIRL_WORK_NOT_SAVED`. */
export async function settleWriter(writer: Writer): Promise<void> {
  await writer.settle();
  if (writer.state !== 'saved') throw writer.error ?? new Error('MIRL_WORK_NOT_SAVED');
}
