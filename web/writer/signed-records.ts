/** The Writer's signed records: contributions, publication opinions and permanent receipts of the open work. */
import type * as Y from 'yjs';
import { contributionsMap, Origin, publicationMap, readWorkView, workIdentity, newUuid } from '../model';
import {
  CONTRIBUTION_LIMIT,
  PLACEHOLDER_SIGNATURE,
  PUBLICATION_LIMIT,
  RecordsCode,
  VerifyCache,
  checkContribution,
  checkPassage,
  checkPublication,
  contributionSignedBytes,
  contributionValue,
  encodePublicKey,
  listContributions,
  makePassage,
  presentWorkHash,
  publicationSignedBytes,
  publicationValue,
  resolvePassage,
  reviewPublication,
  sceneHash,
  signBytes,
  type Contribution,
  type ContributionKind,
  type ContributionList,
  type Passage,
  type PublicationEntry,
  type PublicationKind,
  type PublicationReview,
} from '../records';
import { WriterMessage } from './errors';
import { assertUnchanged } from './guards';
import { flushSaved } from './saved';
import type { SaveState, WriterJournal } from './types';

/** What the signed records use of their Writer. */
export interface RecordsWriter {
  readonly doc: Y.Doc;
  readonly closed: boolean;
  readonly changeId: number;
  readonly state: SaveState;
  readonly error: unknown;
  flush(): Promise<void>;
  operation<T>(task: () => T | Promise<T>): Promise<T>;
}

/** The contribution list and publication review of a version's document; each null when it cannot be computed. */
export interface VersionRecords {
  readonly contributions: ContributionList | null;
  readonly publication: PublicationReview | null;
}

/** A stored entry whose save has not yet been confirmed, and what a retry must match to reuse it. */
interface Pending<T> {
  readonly match: string;
  readonly entry: T;
}

const sameStored = (stored: unknown, value: Record<string, unknown>) => JSON.stringify(stored) === JSON.stringify(value);

/** Signed records of one open work, with the per-Writer signature caches and pending entries. */
export class SignedRecords {
  private readonly contributionChecks = new VerifyCache(CONTRIBUTION_LIMIT);
  private readonly publicationChecks = new VerifyCache(PUBLICATION_LIMIT);
  private readonly handles = new Set<AbortController>();
  private pendingContribution: Pending<Contribution> | null = null;
  private pendingOpinion: Pending<PublicationEntry> | null = null;

  constructor(
    private readonly writer: RecordsWriter,
    private readonly journal: WriterJournal,
    private readonly now: () => number,
  ) {}

  /** The encoded public key of the existing pair, or "" when the work never signed anything. Never creates one. */
  async existingIdentity(signal?: AbortSignal): Promise<string> {
    const read = this.journal.signingPublicKey;
    if (!read) return '';
    const key = await read();
    signal?.throwIfAborted();
    return key ? encodePublicKey(key) : '';
  }

  /** The encoded public key, the pair created when missing; "" when the journal keeps no pair. */
  private async ownKey(): Promise<string> {
    const identity = this.journal.identity;
    return identity ? encodePublicKey((await identity()).publicKey) : '';
  }

  /** Runs `task` with a signal that `signal` and closing the Writer both abort. */
  private async cancellable<T>(signal: AbortSignal | undefined, task: (signal: AbortSignal) => Promise<T>): Promise<T> {
    if (this.writer.closed) throw new Error(WriterMessage.closed);
    const handle = new AbortController();
    const forward = () => handle.abort(signal?.reason);
    if (signal?.aborted) forward();
    signal?.addEventListener('abort', forward, { once: true });
    this.handles.add(handle);
    try {
      return await task(handle.signal);
    } finally {
      this.handles.delete(handle);
      signal?.removeEventListener('abort', forward);
    }
  }

  /** The verified contributions of the present document; `MIRL_CHANGED_DURING_CONTRIBUTION` when it moved meanwhile. */
  contributions(signal?: AbortSignal): Promise<ContributionList> {
    return this.cancellable(signal, async (inner) => {
      const r = this.writer.changeId;
      const own = await this.existingIdentity(inner);
      const list = await listContributions(this.writer.doc, own, this.contributionChecks, inner);
      inner.throwIfAborted();
      assertUnchanged(this.writer, r, RecordsCode.changedDuringContribution);
      return list;
    });
  }

  /** A passage of an active scene's text between two offsets (`MIRL_INVALID_PASSAGE`). */
  passage(sceneId: string, from: number, to: number): Passage {
    const scene = readWorkView(this.writer.doc).scenes.find((s) => s.id === sceneId && !s.trashed);
    if (!scene) throw new Error(RecordsCode.invalidPassage);
    return makePassage(scene.text, from, to);
  }

  /** Signs and stores a contribution on an active scene; a retry of an unsaved one reuses it. Returns its id. */
  contribute(sceneId: string, kind: ContributionKind, name: string, body: string, passage?: Passage): Promise<string> {
    return this.writer.operation(async () => {
      const writer = this.writer;
      await flushSaved(writer);
      const identity = this.journal.identity;
      const scene = readWorkView(writer.doc).scenes.find((s) => s.id === sceneId && !s.trashed);
      if (!scene || !identity) throw new Error(RecordsCode.contributionUnavailable);
      let anchored: Passage | undefined;
      if (passage !== undefined) {
        anchored = checkPassage(passage);
        if (kind !== 'comment' || !resolvePassage(anchored, scene.text, writer.doc)?.current) throw new Error(RecordsCode.changedPassage);
      }
      const r = writer.changeId;
      const hash = await sceneHash(scene);
      assertUnchanged(writer, r, RecordsCode.changedDuringContribution);

      const trimmedName = String(name).trim();
      const trimmedBody = String(body).trim();
      const match = JSON.stringify([sceneId, kind, trimmedName, trimmedBody, hash, anchored ?? null]);
      const map = contributionsMap(writer.doc);
      const pending = this.pendingContribution;
      if (pending && pending.match === match && sameStored(map.get(pending.entry.id), contributionValue(pending.entry))) {
        this.pendingContribution = null;
        return pending.entry.id;
      }
      if (map.size >= CONTRIBUTION_LIMIT) throw new Error(RecordsCode.contributionLimit);

      const pair = await identity();
      const unsigned: Omit<Contribution, 'signature'> = {
        version: anchored ? 2 : 1,
        id: newUuid(),
        workId: workIdentity(writer.doc),
        sceneId,
        sceneTitle: scene.title,
        name: trimmedName,
        kind: anchored ? 'comment' : kind,
        body: trimmedBody,
        createdAt: this.now(),
        sceneHash: hash,
        ...(anchored ? { passage: anchored } : {}),
        publicKey: await encodePublicKey(pair.publicKey),
      };
      checkContribution({ ...unsigned, signature: PLACEHOLDER_SIGNATURE });
      const entry = checkContribution({ ...unsigned, signature: await signBytes(pair.privateKey, contributionSignedBytes(unsigned)) });
      assertUnchanged(writer, r, RecordsCode.changedDuringContribution);
      writer.doc.transact(() => map.set(entry.id, contributionValue(entry)), Origin.contribution);
      this.pendingContribution = { match, entry };
      await flushSaved(writer);
      this.pendingContribution = null;
      return entry.id;
    });
  }

  /** The publication review of the present document; the own key is created when missing. */
  publicationReview(signal?: AbortSignal): Promise<PublicationReview> {
    return this.cancellable(signal, async (inner) => {
      const r = this.writer.changeId;
      const own = await this.ownKey();
      inner.throwIfAborted();
      const review = await reviewPublication(this.writer.doc, own, this.publicationChecks, inner);
      assertUnchanged(this.writer, r, RecordsCode.changedDuringPublication);
      return review;
    });
  }

  /** Signs and stores an opinion superseding the own signer's present tips; a retry of an unsaved one reuses it. */
  reviewPublication(kind: PublicationKind, name: string, body: string): Promise<string> {
    return this.writer.operation(async () => {
      const writer = this.writer;
      await flushSaved(writer);
      const identity = this.journal.identity;
      if (!identity) throw new Error(RecordsCode.publicationUnavailable);
      const r = writer.changeId;
      const hash = await presentWorkHash(writer.doc);
      assertUnchanged(writer, r, RecordsCode.changedDuringPublication);

      const trimmedName = String(name).trim();
      const trimmedBody = String(body).trim();
      const match = JSON.stringify([hash, kind, trimmedName, trimmedBody]);
      const map = publicationMap(writer.doc);
      const pending = this.pendingOpinion;
      if (pending && pending.match === match && sameStored(map.get(pending.entry.id), publicationValue(pending.entry))) {
        this.pendingOpinion = null;
        return pending.entry.id;
      }
      if (map.size >= PUBLICATION_LIMIT) throw new Error(RecordsCode.publicationLimit);

      const pair = await identity();
      const publicKey = await encodePublicKey(pair.publicKey);
      const review = await reviewPublication(writer.doc, publicKey, this.publicationChecks);
      const mine = review.reviewers.find((rv) => rv.publicKey === publicKey);
      if (mine?.status === 'incomplete') throw new Error(RecordsCode.publicationIncomplete);
      const unsigned: Omit<PublicationEntry, 'signature'> = {
        version: 1,
        id: newUuid(),
        workId: workIdentity(writer.doc),
        kind,
        workHash: hash,
        name: trimmedName,
        body: trimmedBody,
        createdAt: this.now(),
        publicKey,
        parents: (mine?.tips ?? []).map((t) => t.id).sort(),
      };
      checkPublication({ ...unsigned, parents: [...unsigned.parents], signature: PLACEHOLDER_SIGNATURE });
      const entry = checkPublication({ ...unsigned, parents: [...unsigned.parents], signature: await signBytes(pair.privateKey, publicationSignedBytes(unsigned)) });
      assertUnchanged(writer, r, RecordsCode.changedDuringPublication);
      writer.doc.transact(() => map.set(entry.id, publicationValue(entry)), Origin.publication);
      this.pendingOpinion = { match, entry };
      await flushSaved(writer);
      this.pendingOpinion = null;
      return entry.id;
    });
  }

  /** The two forms computed on a version's document, each null when it cannot be computed. */
  async onVersion(doc: Y.Doc, signal: AbortSignal): Promise<VersionRecords> {
    let own = '';
    try {
      own = await this.existingIdentity(signal);
    } catch {
      // Entries still verify; none is marked as the reader's own.
    }
    const attempt = async <T>(compute: () => Promise<T>): Promise<T | null> => {
      try {
        return await compute();
      } catch {
        signal.throwIfAborted();
        return null;
      }
    };
    const contributions = await attempt(() => listContributions(doc, own, this.contributionChecks, signal));
    const publication = await attempt(() => reviewPublication(doc, own, this.publicationChecks, signal));
    return { contributions, publication };
  }

  /** Stores or replaces a permanent receipt. */
  savePermanentReceipt(id: string, bytes: Uint8Array): Promise<void> {
    return this.receipts((store) => store.save(id, bytes));
  }

  /** A stored receipt's bytes, or null when there is none. */
  readPermanentReceipt(id: string): Promise<Uint8Array | null> {
    return this.receipts((store) => store.read(id));
  }

  /** Up to 100 receipt ids in ascending order, after `afterId` when given. */
  listPermanentReceipts(afterId?: string): Promise<string[]> {
    return this.receipts((store) => store.list(afterId));
  }

  private async receipts<T>(task: (store: NonNullable<WriterJournal['permanence']>) => Promise<T>): Promise<T> {
    if (this.writer.closed) throw new Error(RecordsCode.writerClosed);
    const store = this.journal.permanence;
    if (!store) throw new Error(RecordsCode.receiptsUnavailable);
    const result = await task(store);
    // A Writer closed meanwhile has closed its journal: what it answered is not to be trusted.
    if (this.writer.closed) throw new Error(RecordsCode.writerClosed);
    return result;
  }

  /** Cancels listings under way and forgets every cached check and pending entry (the Writer closes). */
  close(): void {
    for (const handle of this.handles) handle.abort();
    this.handles.clear();
    this.contributionChecks.clear();
    this.publicationChecks.clear();
    this.pendingContribution = null;
    this.pendingOpinion = null;
  }
}
