import { isPackaged, nativeRelay } from '../host';
import type { ImportDraft } from '../model';
import { RecordsCode } from '../records';
import { eraseWork, openCatalog, openJournal, type CatalogEntry } from '../storage';
import { receiveWork, type SessionPresence, type SyncSession, type SyncState } from '../sync';
import type { GenesisCertificate, Writer } from '../writer';
import type { ReadArchive, ReadWorkshop, WrittenArchive, WrittenWorkshop } from '../archive';
import { activate } from './activation';
import { exportArchive, exportWorkshop, restoreArchive, restoreWorkshop } from './archives';
import { startContinuity, stopContinuity } from './continuity';
import { LibraryCore, type PairingReceiver } from './core';
import { createWork, importNew } from './creation';
import { checkDetailsInput, setArchived, updateDetails } from './entry-edits';
import { eraseArchived } from './erase';
import { LibraryCode } from './errors';
import { installExamples } from './examples/install';
import { NOVELLA_EXAMPLE, SCREENPLAY_EXAMPLE, type BundledExample } from './examples/load';
import { forkWork } from './fork';
import { cancelPairing, disconnectSync, enableSync, joinWork } from './pairing';
import { startLibrary } from './opening';
import type { DetailsInput, Eraser, JournalFactory, LibraryOptions } from './options';
import { settled } from './projection';
import { checkRelayEndpoint, chooseRelayEndpoint } from './relay';

const defaultJournal: JournalFactory = (workId, options) => openJournal(workId, options);
const defaultEraser: Eraser = (workId) => eraseWork(workId);

function defaultRelay(): string | null {
  return chooseRelayEndpoint({ packaged: isPackaged(), nativeRelay: nativeRelay(), location: globalThis.location });
}

/**
 * The library of works: the catalog, the active work and its Writer, and every operation that
 * involves more than one work. One exists while the application runs; the interface renders from
 * its state, read-only here, and is told of changes through `subscribe`. Each operation is a
 * module of this folder run through `run`; the comments marked "Relay session:" are where the
 * active work's sync session starts and stops.
 */
export class Library {
  private readonly core: LibraryCore;

  private constructor(core: LibraryCore) {
    this.core = core;
  }

  /** The catalog entries, in catalog order. */
  get books(): readonly CatalogEntry[] {
    return this.core.books;
  }

  /** The id of the active work. */
  get activeId(): string | null {
    return this.core.activeId;
  }

  /** The active work's Writer. */
  get writer(): Writer | null {
    return this.core.writer;
  }

  /** A library operation runs. */
  get busy(): boolean {
    return this.core.busy;
  }

  /** The last failure to project a title or details to the catalog. */
  get catalogError(): unknown {
    return this.core.catalogError;
  }

  /** The last failure to install an example work. */
  get exampleError(): unknown {
    return this.core.exampleError;
  }

  /** The Library was closed. */
  get closed(): boolean {
    return this.core.closed;
  }

  /** The relay endpoint, or null for none. */
  get relay(): string | null {
    return this.core.relay;
  }

  /** The active entry. */
  get activeEntry(): CatalogEntry | undefined {
    return this.core.activeEntry;
  }

  /** The active work is shared (it has a sync channel). */
  get linked(): boolean {
    return this.core.activeEntry?.channel !== undefined;
  }

  /** A relay is known, so works can be shared and joined. */
  get canPair(): boolean {
    return this.core.relay !== null;
  }

  /** The active work's relay session, while one runs. */
  get continuity(): SyncSession | null {
    return this.core.continuity;
  }

  /** A failure to start the relay session, or its capacity failure kept after it stopped. */
  get syncError(): unknown {
    return this.core.syncError;
  }

  /** "failed" with a stored sync error, else the session's state, else "disconnected" when shared, else "off". */
  get syncState(): SyncState {
    const core = this.core;
    if (core.syncError !== null) return 'failed';
    if (core.continuity) return core.continuity.state;
    return this.linked ? 'disconnected' : 'off';
  }

  /** The stored sync error, else the session's own. */
  get syncFailure(): unknown {
    return this.core.syncError ?? this.core.continuity?.error ?? null;
  }

  /** When another device last confirmed the active work's state (ms), or null. */
  get lastConvergedAt(): number | null {
    return this.core.continuity?.lastConvergedAt ?? null;
  }

  /** The presence the relay session carries, while one runs. */
  get presence(): SessionPresence | null {
    return this.core.continuity?.presence ?? null;
  }

  /** A join waits for the work. */
  get pairing(): boolean {
    return this.core.pairingController !== null;
  }

  /** Works can be erased from this device. */
  get canErase(): boolean {
    return this.core.eraser !== null;
  }

  /** Registers a change listener; returns its removal. */
  subscribe(listener: () => void): () => void {
    return this.core.subscribe(listener);
  }

  /** Runs one library operation at a time; `MIRL_LIBRARY_BUSY` while another runs or after close. */
  private async run<T>(task: () => Promise<T>): Promise<T> {
    const core = this.core;
    if (core.closed || core.busy) throw new Error(LibraryCode.busy);
    core.busy = true;
    core.emit();
    try {
      return await task();
    } finally {
      core.busy = false;
      core.emit();
    }
  }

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
      const eraser = options.eraser === undefined ? defaultEraser : options.eraser;
      const sync = options.sync ?? {};
      const receive: PairingReceiver =
        options.receive ?? ((channel, address, timeout, opts) => receiveWork(channel, address, timeout, { socket: sync.socket, clock: sync.clock, ...opts }));
      library = new Library(new LibraryCore(catalog, options.journal ?? defaultJournal, relay, eraser, examples, sync, receive));
    } catch (error) {
      catalog.close();
      throw error;
    }
    let firstWriter: Writer | null = null;
    try {
      await startLibrary(library.core, options, (writer) => (firstWriter = writer));
      return library;
    } catch (error) {
      (firstWriter as Writer | null)?.close();
      library.close();
      throw error;
    }
  }

  /** Settles the active Writer (its save error, or `MIRL_WORK_NOT_SAVED`, when not saved), then the title queue. */
  settled(): Promise<void> {
    return settled(this.core);
  }

  /** Opens another work of the library. */
  select(id: string): Promise<void> {
    return this.run(async () => {
      const core = this.core;
      if (id === core.activeId) return;
      const entry = core.books.find((b) => b.id === id);
      if (!entry || entry.archived || entry.erasing) throw new Error(LibraryCode.bookNotFound);
      await settled(core);
      await activate(core, entry);
    });
  }

  /** Creates a new work with these titles and opens it; returns its id. */
  create(title: string, chapterTitle: string, sceneTitle: string): Promise<string> {
    return this.run(() => createWork(this.core, title, chapterTitle, sceneTitle));
  }

  /** Opens an import draft as a new work; a retry with the same draft reuses its entry. Returns the id. */
  importNew(draft: ImportDraft): Promise<string> {
    return this.run(() => importNew(this.core, draft));
  }

  /** Changes a work's title, author and summary (archived works too); bad details fail even while busy. */
  updateDetails(id: string, input: DetailsInput): Promise<void> {
    let checked: DetailsInput;
    try {
      checked = checkDetailsInput(input);
    } catch (error) {
      return Promise.reject(error);
    }
    return this.run(() => updateDetails(this.core, id, checked));
  }

  /** Sets a work aside (or returns it to the library). The active work cannot be archived. */
  archive(id: string, archived: boolean): Promise<void> {
    return this.run(() => setArchived(this.core, id, archived));
  }

  /** Erases an archived work from this device once its exact title was typed. */
  eraseArchived(id: string, typedTitle: string): Promise<void> {
    return this.run(() => eraseArchived(this.core, id, typedTitle));
  }

  /** Makes an independent, unshared copy of the active shared work and opens it; returns its id. */
  fork(title: string): Promise<string> {
    return this.run(() => forkWork(this.core, title));
  }

  /** An archive of the active work with its whole history, sealed under a new recovery code. */
  exportArchive(signal?: AbortSignal): Promise<WrittenArchive> {
    return this.run(() => exportArchive(this.core, signal));
  }

  /** A genesis record of the active work, prepared once the work has settled (`MIRL_GENESIS_UNAVAILABLE` without one). */
  exportGenesis(): Promise<GenesisCertificate> {
    return this.run(async () => {
      await settled(this.core);
      const writer = this.core.writer;
      if (!writer) throw new Error(RecordsCode.genesisUnavailable);
      return writer.genesisCertificate();
    });
  }

  /** A library copy: every work, archived ones included (`MIRL_WORKSHOP_UNFINISHED` while one is not ready). */
  exportWorkshop(signal?: AbortSignal): Promise<WrittenWorkshop> {
    return this.run(() => exportWorkshop(this.core, signal));
  }

  /** Adds a read work archive and opens it, or opens the work an earlier attempt added; returns its id. */
  restoreArchive(archive: ReadArchive): Promise<string> {
    return this.run(() => restoreArchive(this.core, archive));
  }

  /** Adds the works of a read library copy that are not here yet; returns how many. */
  restoreWorkshop(workshop: ReadWorkshop, signal?: AbortSignal): Promise<number> {
    return this.run(() => restoreWorkshop(this.core, workshop, signal));
  }

  /** Tries the example works again after a failure. */
  retryExample(): Promise<void> {
    return this.run(async () => {
      await settled(this.core);
      await installExamples(this.core);
    });
  }

  /**
   * Settles every pending save and runs `action` (closing the window, reloading for an update).
   * One library operation: a close request while another operation runs is refused (busy) rather
   * than ending the page in the middle of it.
   */
  reloadAfterSaving<T>(action: () => T | Promise<T>): Promise<T> {
    return this.run(async () => {
      await settled(this.core);
      // Relay session: stops here, between the two settles, and starts again if `action` fails.
      await stopContinuity(this.core);
      try {
        await settled(this.core);
        return await action();
      } catch (error) {
        if (!this.core.closed) void startContinuity(this.core);
        throw error;
      }
    });
  }

  /**
   * Starts the exchange again after a failure, the capacity failure included, once the work is
   * saved; `MIRL_PAIRING_RELAY_UNAVAILABLE` without a relay or a shared work.
   */
  retrySync(): Promise<void> {
    return this.run(async () => {
      const core = this.core;
      if (core.relay === null || !core.activeEntry?.channel) throw new Error(LibraryCode.pairingRelayUnavailable);
      await settled(core);
      await stopContinuity(core);
      core.syncError = null;
      await startContinuity(core);
    });
  }

  /**
   * The invitation of the active work: the same text every time, unless `newGroup` asks for a new
   * channel (the devices that hold the old one keep it). The relay session runs afterwards.
   */
  enableSync(newGroup = false): Promise<string> {
    return this.run(() => enableSync(this.core, newGroup));
  }

  /** Stops sharing the active work on this device; it stays here, unshared. */
  disconnectSync(): Promise<void> {
    return this.run(() => disconnectSync(this.core));
  }

  /** Joins the work of an invitation and opens it; returns its entry id. */
  join(invitation: string): Promise<string> {
    return this.run(() => joinWork(this.core, invitation));
  }

  /** Ends a join that waits for the work (not a library operation: it runs while `join` waits). */
  cancelPairing(): void {
    cancelPairing(this.core);
  }

  /** Closes the library: its active Writer and its Catalog. Later operations fail with `MIRL_LIBRARY_BUSY`. */
  close(): void {
    const core = this.core;
    if (core.closed) return;
    core.closed = true;
    cancelPairing(core);
    core.stopTitles();
    // Relay session: a pairing under way is cancelled and the session stopped here.
    void stopContinuity(core);
    core.writer?.close();
    core.catalog.close();
    core.emit();
    core.dropListeners();
  }
}
