import * as Y from 'yjs';
import { openJournal, type ArchiveData, type Journal, type VersionKind, type VersionRecord } from '../storage';
import { copyEdits, matchesToEdits, MAX_MANUSCRIPT_CHARACTERS, planEdits, type ProposedEdit, type ReplacementMatch } from './edits';
import {
  appendDraft,
  applyOutline,
  applySnapshot,
  checkCapacity,
  countWords,
  readWorkView,
  toManuscript,
  toMarkdown,
  toOutline,
  toSnapshot,
  type ImportDraft,
  type Manuscript,
  type Outline,
  type Snapshot,
  type WorkView,
} from './model';
import { mergeBounded, replayUpdates } from './replay';

/** Save state of a Writer. */
export type SaveState = 'saved' | 'pending' | 'failed';

/**
 * What the Writer needs of a Journal. A journal without `history` keeps no versions and one
 * without `archive` cannot give archive data.
 */
export type WriterJournal = Pick<Journal, 'load' | 'append' | 'close'> & Partial<Pick<Journal, 'history' | 'archive'>>;

/** Writes the first content of a work whose journal holds nothing yet. */
export type Initialize = (doc: Y.Doc) => void | Promise<void>;

/** What `versionPreview` tells about a version. */
export interface VersionPreview {
  readonly outline: Outline;
  /** The scene's text at that version, or null when the scene did not exist then. */
  readonly text: string | null;
  readonly sceneCount: number;
  /** Sum of the lengths of every scene text, trashed scenes included. */
  readonly characters: number;
  readonly referenceCount: number;
}

/** A version read for the history panel. Contributions and publication are null when they cannot be computed. */
export interface VersionReading {
  readonly snapshot: Snapshot;
  readonly contributions: unknown | null;
  readonly publication: unknown | null;
}

export interface EditResult {
  readonly count: number;
  readonly saved: boolean;
}

/** Coalescing delay of saves. */
export const SAVE_DELAY_MS = 120;
/** Least time between two automatic versions. */
export const AUTOMATIC_VERSION_MS = 300_000;

const CLOSED = 'This manuscript is closed.';
const NO_HISTORY = 'Version history is unavailable.';
const SCENE_UNAVAILABLE = 'The selected scene is unavailable in this version or the current work.';
const noop = () => undefined;

/** One open work: its live document, its journal, its save state and its versions. */
export class Writer {
  readonly journal: WriterJournal;
  readonly doc = new Y.Doc();
  /** Updates received from the document and not yet appended. */
  readonly pending: Uint8Array[] = [];
  writing = false;
  timer: ReturnType<typeof setTimeout> | undefined;
  state: SaveState = 'saved';
  error: unknown;
  writes = 0;
  readonly openedAt = Date.now();
  versions: VersionRecord[] = [];
  versionError: unknown;
  lastVersionAt = this.openedAt;
  revision = 0;
  checkpointQueue: Promise<void> = Promise.resolve();
  operationQueue: Promise<void> = Promise.resolve();
  closed = false;
  readonly readings = new Set<AbortController>();
  readonly undoManagers = new Map<Y.Text, Y.UndoManager>();
  readonly wordCounts = new Map<Y.Text, number>();

  private readonly listeners = new Set<() => void>();
  private loopEnded: Promise<void> = Promise.resolve();
  private listening = false;

  private constructor(journal: WriterJournal) {
    this.journal = journal;
  }

  /**
   * Opens a Writer on `journal` (the legacy work's journal when none is given). `initialize` runs
   * on the empty document when the journal holds no update and must write the work's first
   * content. The Writer owns the journal from here on: a failed open closes it too.
   */
  static async open(journal: WriterJournal | null | undefined, initialize: Initialize): Promise<Writer> {
    const writer = new Writer(journal ?? (await openJournal(null)));
    try {
      await writer.start(initialize);
      return writer;
    } catch (error) {
      writer.close();
      throw error;
    }
  }

  private async start(initialize: Initialize): Promise<void> {
    const updates = await this.journal.load();
    await replayUpdates(this.doc, updates, 'replay');
    if (updates.length > 0) readWorkView(this.doc);
    this.doc.on('update', this.onUpdate);
    this.listening = true;
    if (updates.length === 0) await initialize(this.doc);
    await this.flush();
    if (this.state !== 'saved') throw this.error;
    const history = this.journal.history;
    if (!history) return;
    try {
      this.versions = await history.list();
      if (this.versions.length === 0) await this.checkpoint('opening');
    } catch (error) {
      this.versionError = error;
    }
  }

  /** The revision: changes on every document update. */
  get changeId(): number {
    return this.revision;
  }

  /** The current work view, read afresh. */
  get work(): WorkView {
    return readWorkView(this.doc);
  }

  // Every update is journaled, whatever its origin (sync included).
  private readonly onUpdate = (update: Uint8Array, _origin: unknown, _doc: Y.Doc, transaction: Y.Transaction): void => {
    this.revision++;
    for (const type of transaction.changed.keys()) if (type instanceof Y.Text) this.wordCounts.delete(type);
    this.pending.push(update.slice());
    if (this.state !== 'failed') this.state = 'pending';
    this.notify();
    if (this.timer === undefined && this.state !== 'failed') this.timer = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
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
  async flush(): Promise<void> {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    if (this.writing) {
      await this.loopEnded;
      return;
    }
    if (this.closed) return;
    this.writing = true;
    let release = noop as () => void;
    this.loopEnded = new Promise<void>((resolve) => (release = resolve));
    const wrote = this.pending.length > 0;
    try {
      while (this.pending.length > 0) {
        const n = this.pending.length;
        await this.journal.append(n === 1 ? this.pending[0] : mergeBounded(this.pending.slice(0, n)));
        // Updates that arrived during the append stay for the next round.
        this.pending.splice(0, n);
        this.writes++;
      }
      this.state = 'saved';
      this.error = undefined;
    } catch (error) {
      this.error = error;
      this.state = 'failed';
    }
    this.writing = false;
    this.notify();
    release();
    if (wrote && this.state === 'saved' && this.journal.history && Date.now() - this.lastVersionAt >= AUTOMATIC_VERSION_MS) {
      this.lastVersionAt = Date.now();
      this.checkpoint('automatic').catch((error: unknown) => {
        this.versionError = error;
        this.notify();
      });
    }
  }

  /** Makes a version now, after earlier ones; fails with the save error when the work cannot be saved. */
  checkpoint(kind: VersionKind, label = ''): Promise<VersionRecord> {
    const run = async (): Promise<VersionRecord> => {
      const history = this.journal.history;
      if (this.closed || !history) throw new Error(NO_HISTORY);
      await this.flush();
      if (this.state !== 'saved') throw this.error;
      const record = await history.mark(kind, label);
      this.versions = [record, ...this.versions];
      this.lastVersionAt = Date.now();
      this.versionError = undefined;
      this.notify();
      return record;
    };
    const result = this.checkpointQueue.then(run, run);
    this.checkpointQueue = result.then(noop, noop);
    return result;
  }

  /** Runs `task` after every earlier operation. */
  operation<T>(task: () => T | Promise<T>): Promise<T> {
    if (this.closed) return Promise.reject(new Error(CLOSED));
    const run = async (): Promise<T> => {
      if (this.closed) throw new Error(CLOSED);
      return task();
    };
    const result = this.operationQueue.then(run, run);
    this.operationQueue = result.then(noop, noop);
    return result;
  }

  /** Waits for the operation queue, the checkpoint queue and a flush. */
  async settle(): Promise<void> {
    await this.operationQueue;
    await this.checkpointQueue;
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
    let manager = this.undoManagers.get(text);
    if (!manager) {
      manager = new Y.UndoManager(text, { captureTimeout: 500, trackedOrigins: new Set([null]) });
      this.undoManagers.set(text, manager);
    }
    return manager;
  }

  /** The Markdown form of the current work. */
  export(): string {
    return toMarkdown(this.work);
  }

  /** The manuscript of the current work (export input). */
  manuscript(): Manuscript {
    return toManuscript(this.work);
  }

  // ---- Versions ---------------------------------------------------------------------------

  /** Replays a version into a scratch document and hands its view to `reader`; the scratch is always destroyed. */
  private async reading<T>(versionId: string, signal: AbortSignal | undefined, reader: (view: WorkView, doc: Y.Doc, signal: AbortSignal) => T | Promise<T>): Promise<T> {
    const history = this.journal.history;
    if (this.closed || !history) throw new Error(NO_HISTORY);
    const handle = new AbortController();
    const forward = () => handle.abort(signal?.reason);
    if (signal?.aborted) forward();
    signal?.addEventListener('abort', forward, { once: true });
    this.readings.add(handle);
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
      this.readings.delete(handle);
      signal?.removeEventListener('abort', forward);
    }
  }

  versionPreview(versionId: string, sceneId: string, signal?: AbortSignal): Promise<VersionPreview> {
    return this.reading(versionId, signal, (view) => ({
      outline: toOutline(view),
      text: view.scenes.find((s) => s.id === sceneId)?.text.toString() ?? null,
      sceneCount: view.scenes.length,
      characters: view.scenes.reduce((sum, s) => sum + s.text.length, 0),
      referenceCount: view.references.length,
    }));
  }

  versionSnapshot(versionId: string, signal?: AbortSignal): Promise<Snapshot> {
    return this.reading(versionId, signal, (view) => toSnapshot(view));
  }

  versionReading(versionId: string, signal?: AbortSignal): Promise<VersionReading> {
    // Contributions and the publication review are computed by the signed-records layer once it exists.
    return this.reading(versionId, signal, (view) => ({ snapshot: toSnapshot(view), contributions: null, publication: null }));
  }

  versionText(versionId: string, sceneId: string, signal?: AbortSignal): Promise<string | null> {
    return this.reading(versionId, signal, (view) => view.scenes.find((s) => s.id === sceneId)?.text.toString() ?? null);
  }

  versionOutline(versionId: string, signal?: AbortSignal): Promise<Outline> {
    return this.reading(versionId, signal, (view) => toOutline(view));
  }

  // ---- Restores ---------------------------------------------------------------------------

  private guardRevision(expected: number | undefined, code: string): number {
    const revision = this.revision;
    if (expected !== undefined && expected !== revision) throw new Error(code);
    return revision;
  }

  private unchanged(revision: number, code: string): void {
    if (this.revision !== revision) throw new Error(code);
  }

  // The change forms its own undo step: close the open step before and after it.
  private stopCapturing(texts: Iterable<Y.Text> | 'all'): void {
    if (texts === 'all') {
      for (const manager of this.undoManagers.values()) manager.stopCapturing();
      return;
    }
    for (const text of texts) this.undoManagers.get(text)?.stopCapturing();
  }

  private async saved(): Promise<void> {
    await this.flush();
    if (this.state !== 'saved') throw this.error;
  }

  /** Puts one scene's text back as it was at a version. */
  restoreVersion(versionId: string, sceneId: string, expectedRevision?: number): Promise<void> {
    return this.operation(async () => {
      const code = 'MIRL_CHANGED_DURING_RESTORE';
      const r = this.guardRevision(expectedRevision, code);
      const text = await this.versionText(versionId, sceneId);
      const scene = this.work.scenes.find((s) => s.id === sceneId && !s.trashed);
      if (!scene || text === null) throw new Error(SCENE_UNAVAILABLE);
      this.unchanged(r, code);
      await this.checkpoint('before-restore', '');
      this.unchanged(r, code);
      this.stopCapturing([scene.text]);
      this.doc.transact(() => {
        scene.text.delete(0, scene.text.length);
        scene.text.insert(0, text);
      });
      this.stopCapturing([scene.text]);
      await this.saved();
    });
  }

  /** Puts titles, order and trash back as they were at a version; texts stay. */
  restoreOutlineVersion(versionId: string, expectedRevision?: number): Promise<void> {
    return this.operation(async () => {
      const code = 'MIRL_CHANGED_DURING_RESTORE';
      const r = this.guardRevision(expectedRevision, code);
      const outline = await this.versionOutline(versionId);
      this.unchanged(r, code);
      const current = this.work;
      checkCapacity(current, { chapters: outline.chapters.length, scenes: current.scenes.length });
      await this.checkpoint('before-restore', '');
      this.unchanged(r, code);
      applyOutline(this.doc, outline);
      await this.saved();
    });
  }

  /** Puts the whole work and its cards back as they were at a version; newer things are trashed or archived. */
  restoreWorkVersion(versionId: string, expectedRevision?: number): Promise<void> {
    return this.operation(async () => {
      const code = 'MIRL_CHANGED_DURING_RESTORE';
      const r = this.guardRevision(expectedRevision, code);
      const snapshot = await this.versionSnapshot(versionId);
      this.unchanged(r, code);
      const current = this.work;
      checkCapacity(current, { chapters: snapshot.chapters.length, scenes: current.scenes.length });
      await this.checkpoint('before-restore', '');
      this.unchanged(r, code);
      this.stopCapturing('all');
      applySnapshot(this.doc, snapshot);
      this.stopCapturing('all');
      await this.saved();
    });
  }

  // ---- Guarded bulk edits -----------------------------------------------------------------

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
    return this.operation(async () => {
      const code = 'MIRL_CHANGED_DURING_REPLACEMENT';
      const checkStill = async () => {
        this.unchanged(expectedRevision, code);
        if (stillValid && !(await stillValid())) throw new Error(code);
        this.unchanged(expectedRevision, code);
      };
      await checkStill();
      const view = this.work;
      const active = new Map(view.scenes.filter((s) => !s.trashed).map((s) => [s.id, s]));
      const plan = planEdits(copied, (id) => {
        const scene = active.get(id);
        return scene && { scene, text: scene.text.toString() };
      });
      if (manuscriptCharacters(view) + plan.growth > MAX_MANUSCRIPT_CHARACTERS) throw new Error('MIRL_REPLACEMENT_LIMIT');
      if (plan.count === 0) return { count: 0, saved: this.state === 'saved' };
      await this.checkpoint('manual', label);
      await checkStill();
      const texts = plan.scenes.map((s) => s.scene.text);
      this.stopCapturing(texts);
      this.doc.transact(() => {
        for (const { scene, edits: list } of plan.scenes) {
          // Last to first, so that earlier offsets still hold.
          for (let i = list.length - 1; i >= 0; i--) {
            const edit = list[i];
            if (edit.to > edit.from) scene.text.delete(edit.from, edit.to - edit.from);
            if (edit.replacement !== '') scene.text.insert(edit.from, edit.replacement);
          }
        }
      });
      this.stopCapturing(texts);
      await this.flush();
      return { count: plan.count, saved: this.state === 'saved' };
    });
  }

  /** Adds an import draft to the open work, after keeping a version. */
  importDraft(draft: ImportDraft): Promise<{ sceneId: string; saved: boolean }> {
    return this.operation(async () => {
      const chapters = Array.isArray(draft?.chapters) ? draft.chapters : [];
      const scenes = chapters.reduce((sum, c) => sum + (Array.isArray(c?.scenes) ? c.scenes.length : 0), 0);
      // Refused drafts must not leave a version behind.
      if (chapters.length === 0 || scenes === 0) throw new Error('An imported manuscript needs a scene.');
      const view = this.work;
      checkCapacity(view, { chapters: view.chapters.length + chapters.length, scenes: view.scenes.length + scenes });
      await this.checkpoint('before-import', '');
      const sceneId = appendDraft(this.doc, draft);
      await this.flush();
      return { sceneId, saved: this.state === 'saved' };
    });
  }

  /** The journal's archive data, read while the work is saved and unchanged. */
  archiveData(signal?: AbortSignal): Promise<ArchiveData> {
    return this.operation(async () => {
      const archive = this.journal.archive;
      if (!archive) throw new Error('MIRL_ARCHIVE_UNAVAILABLE');
      await this.checkpointQueue;
      signal?.throwIfAborted();
      await this.flush();
      signal?.throwIfAborted();
      if (this.state !== 'saved') throw this.error;
      const r = this.revision;
      const data = await archive.read(signal);
      if (this.revision !== r) throw new Error('MIRL_CHANGED_DURING_ARCHIVE');
      return data;
    });
  }

  /** Closes the Writer without flushing: callers settle first. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    for (const handle of this.readings) handle.abort();
    this.readings.clear();
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    if (this.listening) this.doc.off('update', this.onUpdate);
    this.journal.close();
    for (const manager of this.undoManagers.values()) manager.destroy();
    this.undoManagers.clear();
    this.doc.destroy();
    this.listeners.clear();
  }
}

/** Characters of the manuscript: work, season and chapter titles, titles and texts of active scenes. */
function manuscriptCharacters(view: WorkView): number {
  let total = view.title.length;
  for (const season of view.series?.seasons ?? []) total += season.title.length;
  for (const chapter of view.chapters) total += (Object.hasOwn(view.chapterTitles, chapter) ? view.chapterTitles[chapter] : chapter).length;
  for (const scene of view.scenes) if (!scene.trashed) total += scene.title.length + scene.text.length;
  return total;
}
