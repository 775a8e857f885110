import * as Y from 'yjs';
import { countWords, readWorkView, toManuscript, toMarkdown, toOutline, toSnapshot, type ImportDraft, type Manuscript, type Outline, type Snapshot, type WorkView } from '../model';
import type { ContributionKind, ContributionList, Passage, PublicationKind, PublicationReview } from '../records';
import { openJournal, type ArchiveData, type JournalOpening, type VersionKind, type VersionRecord } from '../storage';
import { readArchiveData } from './archive-data';
import { applyEdits } from './bulk-edits';
import { importIntoWork } from './draft-import';
import { copyEdits, matchesToEdits, type ProposedEdit, type ReplacementMatch } from './edits';
import { WriterMessage } from './errors';
import { genesisCertificate, type GenesisCertificate } from './genesis';
import { MergedStateKeeper, applyMergedState } from './merged-state';
import { replayUpdates } from './replay';
import { restoreOutline, restoreScene, restoreWork } from './restores';
import { SavePipeline } from './save-pipeline';
import { SignedRecords } from './signed-records';
import type { EditResult, Initialize, SaveState, VersionPreview, VersionReading, WriterJournal, WriterOptions } from './types';
import { UndoManagers } from './undo';
import { Versions } from './versions';

const noop = () => undefined;

/**
 * One open work: its live document, its journal, its save state and its versions. Its state is
 * read-only from outside; it changes through the document and the operations below.
 */
export class Writer {
  /** The time the Writer was opened. */
  readonly openedAt: number;

  private readonly store: WriterJournal;
  private readonly saves: SavePipeline;
  private readonly history: Versions;
  private readonly records: SignedRecords;
  private readonly merges: MergedStateKeeper;
  private document = new Y.Doc();
  private readonly undo = new UndoManagers();
  private readonly wordCounts = new Map<Y.Text, number>();
  private readonly listeners = new Set<() => void>();
  private revision = 0;
  private operationQueue: Promise<void> = Promise.resolve();
  private isClosed = false;
  private listening = false;

  private constructor(journal: WriterJournal, now: () => number) {
    this.store = journal;
    this.openedAt = now();
    // Every head appended is noted: at rest, the document holds exactly the journal up to the last one.
    const append = async (update: Uint8Array): Promise<number> => {
      const head = await journal.append(update);
      this.merges.appended(head, update.length);
      return head;
    };
    const sealAhead = journal.sealAhead ? (update: Uint8Array) => journal.sealAhead?.(update) : undefined;
    this.saves = new SavePipeline({ append, sealAhead }, () => this.notify(), () => {
      this.history.afterWrite();
      this.merges.afterSave();
    });
    this.merges = new MergedStateKeeper(journal, this);
    this.history = new Versions(journal, this, () => this.notify(), now, this.openedAt);
    this.records = new SignedRecords(this, journal, now);
  }

  /**
   * Opens a Writer on `journal` (the legacy work's journal when none is given). `initialize` runs
   * on the empty document when the journal holds no update and must write the work's first
   * content. The Writer owns the journal from here on: a failed open closes it too.
   */
  static async open(journal: WriterJournal | null | undefined, initialize: Initialize, options: WriterOptions = {}): Promise<Writer> {
    const writer = new Writer(journal ?? (await openJournal(null)), options.now ?? Date.now);
    try {
      await writer.start(initialize);
      return writer;
    } catch (error) {
      writer.close();
      throw error;
    }
  }

  private async start(initialize: Initialize): Promise<void> {
    // The version list is read while the document is; it does not depend on it.
    const listed = this.store.history?.list();
    listed?.catch(noop);
    const opening = await this.readOpening();
    this.merges.opened(opening.lastHead, opening.updates);
    const empty = opening.lastHead === null && opening.updates.length === 0;
    this.doc.on('update', this.onUpdate);
    this.listening = true;
    if (empty) await initialize(this.doc);
    await this.flush();
    if (this.state !== 'saved') throw this.error;
    await this.history.load(listed);
    // A long replay is not worth repeating next time.
    this.merges.afterSave();
  }

  /**
   * Reads the journal into the document: from its merged state and the updates after it when it
   * has one, else every update. A merged state that does not apply or read is set aside, and the
   * document is rebuilt from the updates alone; a work that cannot be read fails the opening.
   */
  private async readOpening(): Promise<JournalOpening> {
    const store = this.store;
    const opening: JournalOpening = store.opening
      ? await store.opening()
      : await store.load().then((updates) => ({ merged: null, mergedHead: null, updates, lastHead: null, setAside: false }));
    if (opening.merged !== null && opening.mergedHead !== null) {
      try {
        await applyMergedState(this.doc, opening.merged, opening.updates);
        return opening;
      } catch {
        this.document.destroy();
        this.document = new Y.Doc();
        await store.mergedState?.discard().catch(() => undefined);
        const updates = await store.load();
        await replayUpdates(this.doc, updates, 'replay');
        if (updates.length > 0) readWorkView(this.doc);
        return { merged: null, mergedHead: null, updates, lastHead: opening.lastHead, setAside: true };
      }
    }
    await replayUpdates(this.doc, opening.updates, 'replay');
    if (opening.updates.length > 0) readWorkView(this.doc);
    return opening;
  }

  // ---- State, read-only ---------------------------------------------------------------------

  /** The live Yjs document of the work. */
  get doc(): Y.Doc {
    return this.document;
  }

  /** The Journal of the work. */
  get journal(): WriterJournal {
    return this.store;
  }

  /** "saved", "pending" or "failed". */
  get state(): SaveState {
    return this.saves.state;
  }

  /** The last save error (when "failed"). */
  get error(): unknown {
    return this.saves.error;
  }

  /** Updates received from the document and not yet appended. */
  get pending(): readonly Uint8Array[] {
    return this.saves.pending;
  }

  /** An append loop runs. */
  get writing(): boolean {
    return this.saves.writing;
  }

  /** The pending save timer, if one is set. */
  get timer(): ReturnType<typeof setTimeout> | undefined {
    return this.saves.timer;
  }

  /** The number of journal appends made. */
  get writes(): number {
    return this.saves.writes;
  }

  /** The version records, newest first. */
  get versions(): readonly VersionRecord[] {
    return this.history.versions;
  }

  /** The last error of version listing or automatic versions. */
  get versionError(): unknown {
    return this.history.versionError;
  }

  /** The time of the last version (the opening time until one is made). */
  get lastVersionAt(): number {
    return this.history.lastVersionAt;
  }

  /** The cancel handles of version readings under way. */
  get readings(): ReadonlySet<AbortController> {
    return this.history.readings;
  }

  /** True after `close`. */
  get closed(): boolean {
    return this.isClosed;
  }

  /** The revision: changes on every document update. */
  get changeId(): number {
    return this.revision;
  }

  /** The current work view, read afresh. */
  get work(): WorkView {
    return readWorkView(this.doc);
  }

  // ---- Changes and saving -------------------------------------------------------------------

  // Every update is journaled, whatever its origin (sync included).
  private readonly onUpdate = (update: Uint8Array, _origin: unknown, _doc: Y.Doc, transaction: Y.Transaction): void => {
    this.revision++;
    for (const type of transaction.changed.keys()) if (type instanceof Y.Text) this.wordCounts.delete(type);
    this.saves.add(update);
  };

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        // A broken listener must not break saving; surface it on its own turn.
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  /** Registers a listener of document updates and save-state changes; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Writes everything pending now. Never rejects: read `state` afterwards. */
  flush(): Promise<void> {
    return this.saves.flush();
  }

  /** Runs `task` after every earlier operation. */
  operation<T>(task: () => T | Promise<T>): Promise<T> {
    if (this.isClosed) return Promise.reject(new Error(WriterMessage.closed));
    const run = async (): Promise<T> => {
      if (this.isClosed) throw new Error(WriterMessage.closed);
      return task();
    };
    const result = this.operationQueue.then(run, run);
    this.operationQueue = result.then(noop, noop);
    return result;
  }

  /** Waits for the operation queue, the checkpoint queue and a flush. */
  async settle(): Promise<void> {
    await this.operationQueue;
    await this.history.idle();
    await this.flush();
  }

  /** Word count of a text, cached until the text changes. */
  words(text: Y.Text): number {
    let count = this.wordCounts.get(text);
    if (count === undefined) {
      count = countWords(text.toString());
      this.wordCounts.set(text, count);
    }
    return count;
  }

  /** The undo manager of one text, made on first request and kept until close. */
  undoFor(text: Y.Text): Y.UndoManager {
    return this.undo.for(text);
  }

  /** The Markdown form of the current work. */
  export(): string {
    return toMarkdown(this.work);
  }

  /** The manuscript of the current work (export input). */
  manuscript(): Manuscript {
    return toManuscript(this.work);
  }

  // ---- Versions -----------------------------------------------------------------------------

  /** Makes a version now, after earlier ones; fails with the save error when the work cannot be saved. */
  checkpoint(kind: VersionKind, label = ''): Promise<VersionRecord> {
    return this.history.checkpoint(kind, label);
  }

  /** The outline, one scene's text and the counts of a version. */
  versionPreview(versionId: string, sceneId: string, signal?: AbortSignal): Promise<VersionPreview> {
    return this.history.read(versionId, signal, (view) => ({
      outline: toOutline(view),
      text: view.scenes.find((s) => s.id === sceneId)?.text.toString() ?? null,
      sceneCount: view.scenes.length,
      characters: view.scenes.reduce((sum, s) => sum + s.text.length, 0),
      referenceCount: view.references.length,
    }));
  }

  /** The snapshot of the work at a version. */
  versionSnapshot(versionId: string, signal?: AbortSignal): Promise<Snapshot> {
    return this.history.read(versionId, signal, (view) => toSnapshot(view));
  }

  /** A version as the history panel reads it, with the contributions and opinions of that moment. */
  versionReading(versionId: string, signal?: AbortSignal): Promise<VersionReading> {
    return this.history.read(versionId, signal, async (view, doc, inner) => ({ snapshot: toSnapshot(view), ...(await this.records.onVersion(doc, inner)) }));
  }

  /** The text of one scene at a version, or null when it did not exist then. */
  versionText(versionId: string, sceneId: string, signal?: AbortSignal): Promise<string | null> {
    return this.history.read(versionId, signal, (view) => view.scenes.find((s) => s.id === sceneId)?.text.toString() ?? null);
  }

  /** The outline of the work at a version. */
  versionOutline(versionId: string, signal?: AbortSignal): Promise<Outline> {
    return this.history.read(versionId, signal, (view) => toOutline(view));
  }

  /** Puts one scene's text back as it was at a version. */
  restoreVersion(versionId: string, sceneId: string, expectedRevision?: number): Promise<void> {
    return this.operation(() => restoreScene(this, this.undo, versionId, sceneId, expectedRevision));
  }

  /** Puts titles, order and trash back as they were at a version; texts stay. */
  restoreOutlineVersion(versionId: string, expectedRevision?: number): Promise<void> {
    return this.operation(() => restoreOutline(this, versionId, expectedRevision));
  }

  /** Puts the whole work and its cards back as they were at a version; newer things are trashed or archived. */
  restoreWorkVersion(versionId: string, expectedRevision?: number): Promise<void> {
    return this.operation(() => restoreWork(this, this.undo, versionId, expectedRevision));
  }

  // ---- Bulk edits, imports, archives --------------------------------------------------------

  /** Replaces every match by one replacement string, after keeping a version. */
  async replaceMatches(matches: readonly ReplacementMatch[], replacement: string, expectedRevision: number, label = ''): Promise<EditResult> {
    const edits = matchesToEdits(matches, replacement, expectedRevision);
    return this.applyProposedEdits(edits, expectedRevision, label);
  }

  /** Applies reviewed edits in one transaction, after keeping a version; `stillValid` is asked before and after it. */
  async applyProposedEdits(
    edits: readonly ProposedEdit[],
    expectedRevision: number,
    label: string,
    stillValid?: () => boolean | Promise<boolean>,
  ): Promise<EditResult> {
    const copied = copyEdits(edits, expectedRevision, label);
    return this.operation(() => applyEdits(this, this.undo, copied, expectedRevision, label, stillValid));
  }

  /** Adds an import draft to the open work, after keeping a version. */
  importDraft(draft: ImportDraft): Promise<{ sceneId: string; saved: boolean }> {
    return this.operation(() => importIntoWork(this, draft));
  }

  /** The journal's archive data, read while the work is saved and unchanged. */
  archiveData(signal?: AbortSignal): Promise<ArchiveData> {
    return this.operation(() => readArchiveData(this, this.store, this.history, signal));
  }

  // ---- Signed records -----------------------------------------------------------------------

  /** The encoded public key of the work's signing pair, or "" when it never signed anything; never creates one. */
  existingIdentity(signal?: AbortSignal): Promise<string> {
    return this.records.existingIdentity(signal);
  }

  /** The verified contributions of the present document. */
  contributions(signal?: AbortSignal): Promise<ContributionList> {
    return this.records.contributions(signal);
  }

  /** A passage of an active scene between two UTF-16 offsets. */
  passage(sceneId: string, from: number, to: number): Passage {
    return this.records.passage(sceneId, from, to);
  }

  /** Signs and stores a contribution on an active scene; returns its id. */
  contribute(sceneId: string, kind: ContributionKind, name: string, body: string, passage?: Passage): Promise<string> {
    return this.records.contribute(sceneId, kind, name, body, passage);
  }

  /** The publication review of the present document. */
  publicationReview(signal?: AbortSignal): Promise<PublicationReview> {
    return this.records.publicationReview(signal);
  }

  /** Signs and stores a publication opinion; returns its id. */
  reviewPublication(kind: PublicationKind, name: string, body: string): Promise<string> {
    return this.records.reviewPublication(kind, name, body);
  }

  /** A genesis record of the work as saved now. */
  genesisCertificate(): Promise<GenesisCertificate> {
    return this.operation(() => genesisCertificate(this, this.store, this.history));
  }

  /** Stores or replaces a permanent receipt. */
  savePermanentReceipt(id: string, bytes: Uint8Array): Promise<void> {
    return this.records.savePermanentReceipt(id, bytes);
  }

  /** A stored permanent receipt, or null. */
  readPermanentReceipt(id: string): Promise<Uint8Array | null> {
    return this.records.readPermanentReceipt(id);
  }

  /** Up to 100 receipt ids after `afterId`. */
  listPermanentReceipts(afterId?: string): Promise<string[]> {
    return this.records.listPermanentReceipts(afterId);
  }

  /**
   * Writes the work's sealed merged state now, if the Writer is at rest, so that the next opening
   * skips the replay. Resolves whether it wrote; it is otherwise written in idle time after saves.
   */
  keepMergedState(): Promise<boolean> {
    return this.merges.writeNow();
  }

  /** Closes the Writer without flushing: callers settle first. */
  close(): void {
    if (this.isClosed) return;
    this.isClosed = true;
    this.merges.stop();
    this.records.close();
    this.history.abortReadings();
    this.saves.stop();
    if (this.listening) this.doc.off('update', this.onUpdate);
    this.store.close();
    this.undo.destroy();
    this.doc.destroy();
    this.listeners.clear();
  }
}
