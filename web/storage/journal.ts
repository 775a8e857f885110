import { checkArchiveData, type ArchiveData, type ArchiveUpdate } from './archive-data';
import {
  LEGACY_WORK_DATABASE,
  WORK_DATABASE_PREFIX,
  WORK_DATABASE_VERSION,
  openDatabase,
  request,
  transact,
  workSchema,
} from './database';
import {
  JOURNAL_UPDATE_AAD,
  envelopeVersion,
  mapBounded,
  receiptAad,
  seal,
  sealJson,
  storedBytes,
  unseal,
  unsealJson,
  versionAad,
  type SealedEnvelope,
} from './envelope';
import { isRecordId } from '../base';
import { localKey } from './local-key';
import { provisionSigningPair, storedSigningPublicKey, type SigningPair } from './signing-pair';
import { RECEIPT_PREFIX, checkReceiptBytes, checkReceiptId } from './receipt';
import { journalLayout } from './sealed-layout';
import { checkVersionRecord, type VersionKind, type VersionRecord } from './version-record';
import { MERGED_STATE_KEY, MERGED_STATE_MAX_BYTES, anchorMatches, checkMergedRecord, mergedStateAad, openMergedRecord } from './merged-state';
import { StorageCode, StorageMessage } from './errors';

/** What opening a work reads: the kept merged state when it is usable, and the updates it does not cover. */
export interface JournalOpening {
  /** The document state covering every update up to `mergedHead`, or null (then `updates` is every update). */
  readonly merged: Uint8Array | null;
  readonly mergedHead: number | null;
  /** The plaintext updates after `mergedHead` (all of them without a merged state), in head order. */
  readonly updates: Uint8Array[];
  /** The journal's last head, or null when it holds no update. */
  readonly lastHead: number | null;
  /** A kept merged state was found unusable and removed. */
  readonly setAside: boolean;
}

/** One work's encrypted journal: its updates, versions, signing pair and permanent receipts. */
export interface Journal {
  /** The plaintext updates in head order, all of them or those with head at most `upToHead`. */
  load(upToHead?: number): Promise<Uint8Array[]>;
  /**
   * What opening needs, read in one transaction: the sealed merged state when it opens under this
   * journal's key and still names an update of it, plus only the updates after its head.
   */
  opening(): Promise<JournalOpening>;
  /**
   * The derived merged state. It is never part of the journal's meaning: archives, versions and
   * receipts never see it; restoring an archive, replacing the key and erasing drop it.
   */
  readonly mergedState: {
    /**
     * Seals `state` as covering exactly the updates up to `head` and keeps it in place of the
     * previous one, in one write. Resolves false, writing nothing, when `head` names no update.
     */
    write(state: Uint8Array, head: number): Promise<boolean>;
    /** Removes the kept merged state, if any. */
    discard(): Promise<void>;
  };
  /** Seals and adds one update; resolves with the head the store assigned. */
  append(update: Uint8Array): Promise<number>;
  /**
   * Starts sealing `update` now, for an `append` of these very bytes (the same array, unchanged)
   * that may follow: that append then only waits for the seal's end. Bytes never appended are
   * dropped with their envelope.
   */
  sealAhead(update: Uint8Array): void;
  readonly history: {
    /** Every version, newest first (head descending, then `createdAt` descending). */
    list(): Promise<VersionRecord[]>;
    /** Creates a version at the current last head. */
    mark(kind: VersionKind, label: string): Promise<VersionRecord>;
    /** The updates up to the version's head. */
    replay(versionId: string): Promise<Uint8Array[]>;
  };
  readonly archive: {
    /** Every update and version, validated as archive data. */
    read(signal?: AbortSignal): Promise<ArchiveData>;
    /**
     * Fills an empty journal from archive data. Resolves true when it wrote, false when the same
     * archive had already been restored here.
     */
    restore(data: ArchiveData, archiveHash: string): Promise<boolean>;
  };
  /** The signing pair, created on first use. */
  identity(): Promise<SigningPair>;
  /** The stored public key, or null when no pair was ever made. */
  signingPublicKey(): Promise<CryptoKey | null>;
  readonly permanence: {
    save(receiptId: string, bytes: Uint8Array): Promise<void>;
    /** The stored receipt bytes, or null when none was saved under that id. */
    read(receiptId: string): Promise<Uint8Array | null>;
    /** At most 100 receipt ids after `afterId` (from the start when absent). */
    list(afterId?: string): Promise<string[]>;
  };
  close(): void;
}

/** How a database is opened. */
export interface OpenOptions {
  /** Open only what already exists: no database, store or key is created. */
  readonly existingOnly?: boolean;
}

/** Records opened in parallel at a time: enough to hide the per-call cost of Web Crypto. */
const OPEN_WIDTH = 256;
const RECEIPT_LIST_LIMIT = 100;
const STORES = ['metadata', 'updates', 'versions'] as const;

/** The database name of a work, or of the legacy work when `workId` is null or absent. */
export function workDatabaseName(workId?: string | null): string {
  if (workId === undefined || workId === null) return LEGACY_WORK_DATABASE;
  if (!isRecordId(workId)) throw new Error('Invalid work id.');
  return WORK_DATABASE_PREFIX + workId;
}

/**
 * Opens the Journal of a work (the legacy work when `workId` is null or absent). An erased work
 * fails with `MIRL_WORK_ERASED` before its key is looked at.
 */
export async function openJournal(workId?: string | null, options: OpenOptions = {}): Promise<Journal> {
  const existingOnly = options.existingOnly === true;
  const database = await openDatabase(workDatabaseName(workId), WORK_DATABASE_VERSION, workSchema, existingOnly);
  try {
    const key = await localKey(database, journalLayout, existingOnly, true);
    return journalOn(database, key);
  } catch (error) {
    database.close();
    throw error;
  }
}

function checkEnvelopeVersion(value: unknown, message: string): SealedEnvelope {
  if (envelopeVersion(value) !== 1) throw new Error(message);
  return value as SealedEnvelope;
}

const ARCHIVE_HASH = /^[0-9a-f]{64}$/;

function journalOn(database: IDBDatabase, key: CryptoKey): Journal {
  const guarded = { tombstone: true } as const;
  // Envelopes sealed ahead, by the very bytes they seal.
  const sealedAhead = new WeakMap<Uint8Array, Promise<SealedEnvelope>>();

  const readVersion = async (versionId: string): Promise<VersionRecord> => {
    const stored = await transact(database, ['metadata', 'versions'], 'readonly', (tx) => request(tx.objectStore('versions').get(versionId)), guarded);
    if (stored === undefined || envelopeVersion(stored) !== 1) throw new Error(StorageMessage.versionNotFound);
    return checkVersionRecord(await unsealJson(key, versionAad(versionId), stored as SealedEnvelope), versionId);
  };

  const load = async (upToHead?: number): Promise<Uint8Array[]> => {
    const range = upToHead === undefined ? undefined : IDBKeyRange.upperBound(upToHead);
    const stored = await transact(database, ['metadata', 'updates'], 'readonly', (tx) => request(tx.objectStore('updates').getAll(range)), guarded);
    const envelopes = stored.map((value) => checkEnvelopeVersion(value, 'Unsupported local journal version.'));
    return mapBounded(envelopes, OPEN_WIDTH, (envelope) => unseal(key, JOURNAL_UPDATE_AAD, envelope));
  };

  const discardMerged = () =>
    transact(database, ['metadata'], 'readwrite', (tx) => request(tx.objectStore('metadata').delete(MERGED_STATE_KEY)), { ...guarded, relaxed: true });

  const lastKey = async (tx: IDBTransaction): Promise<number | null> => {
    const cursor = await request(tx.objectStore('updates').openKeyCursor(null, 'prev'));
    return cursor ? (cursor.key as number) : null;
  };

  const opening = async (): Promise<JournalOpening> => {
    const read = await transact(database, ['metadata', 'updates'], 'readonly', async (tx) => {
      const metadata = tx.objectStore('metadata');
      const updates = tx.objectStore('updates');
      // The tombstone, the merged state and the last head are asked at once: opening waits on two round trips, not four.
      const [erased, stored, last] = await Promise.all([request(metadata.get('erased')), request(metadata.get(MERGED_STATE_KEY)), lastKey(tx)]);
      if (erased === true) throw new Error(StorageCode.workErased);
      const record = stored === undefined ? null : checkMergedRecord(stored);
      // Its bytes are read and opened meanwhile (never awaited here, so the transaction is not held);
      // the result counts only once the record is known to name an update of this journal.
      const opened = record ? openMergedRecord(key, record) : null;
      const range = record ? IDBKeyRange.lowerBound(record.head, true) : undefined;
      const [atHead, rest] = await Promise.all([record ? request(updates.get(record.head)) : undefined, request(updates.getAll(range))]);
      const anchored = record !== null && anchorMatches(atHead, record.anchor);
      // Without a record of the stored shape, `rest` is every update.
      return { found: stored !== undefined, shaped: record !== null, record: anchored ? record : null, opened: anchored ? opened : null, rest, last };
    });
    // A record that names no update here stands for nothing: every update is read below instead.
    const restUsable = read.record !== null || !read.shaped;
    const envelopes = restUsable ? read.rest.map((value) => checkEnvelopeVersion(value, 'Unsupported local journal version.')) : [];
    const [merged, rest] = await Promise.all([
      read.opened ?? Promise.resolve(null),
      mapBounded(envelopes, OPEN_WIDTH, (envelope) => unseal(key, JOURNAL_UPDATE_AAD, envelope)),
    ]);
    if (read.record && merged) return { merged, mergedHead: read.record.head, updates: rest, lastHead: read.last, setAside: false };
    // Best effort: a merged state left in place is checked and set aside again next time.
    if (read.found) await discardMerged().catch(() => undefined);
    // The merged state is not usable: the updates it stood for are read as they are.
    const updates = read.shaped ? await load() : rest;
    return { merged: null, mergedHead: null, updates, lastHead: read.last, setAside: read.found };
  };

  return {
    load,
    opening,

    mergedState: {
      async write(state, head) {
        if (!Number.isSafeInteger(head) || head < 1 || state.length === 0 || state.length > MERGED_STATE_MAX_BYTES) return false;
        const at = await transact(database, ['metadata', 'updates'], 'readonly', (tx) => request(tx.objectStore('updates').get(head)), guarded);
        const anchor = storedBytes((at as SealedEnvelope | undefined)?.iv);
        if (!anchor || anchor.length !== 12) return false;
        const sealed = await seal(key, mergedStateAad(head, anchor), state);
        // Derived data: losing it to a crash loses nothing, so the write need not be strict.
        return transact(
          database,
          ['metadata', 'updates'],
          'readwrite',
          async (tx) => {
            if (!anchorMatches(await request(tx.objectStore('updates').get(head)), anchor)) return false;
            const record = { version: 1, head, anchor: anchor.slice(), iv: sealed.iv, ciphertext: new Blob([sealed.ciphertext as Uint8Array<ArrayBuffer>]) };
            await request(tx.objectStore('metadata').put(record, MERGED_STATE_KEY));
            return true;
          },
          { ...guarded, relaxed: true },
        );
      },
      discard: async () => void (await discardMerged()),
    },

    async append(update) {
      const ahead = sealedAhead.get(update);
      sealedAhead.delete(update);
      const envelope = await (ahead ?? seal(key, JOURNAL_UPDATE_AAD, update));
      const head = await transact(database, ['metadata', 'updates'], 'readwrite', (tx) => request(tx.objectStore('updates').add(envelope)), guarded);
      return head as number;
    },

    sealAhead(update) {
      const sealing = seal(key, JOURNAL_UPDATE_AAD, update);
      // A failure counts only for the append that uses it, which seals nothing else.
      sealing.catch(() => undefined);
      sealedAhead.set(update, sealing);
    },

    history: {
      async list() {
        const [keys, values] = await transact(
          database,
          ['metadata', 'versions'],
          'readonly',
          async (tx) => {
            const store = tx.objectStore('versions');
            return Promise.all([request(store.getAllKeys()), request(store.getAll())]);
          },
          guarded,
        );
        const records = await mapBounded(values, OPEN_WIDTH, async (value, i) => {
          const id = keys[i] as string;
          const envelope = checkEnvelopeVersion(value, StorageMessage.versionNotFound);
          return checkVersionRecord(await unsealJson(key, versionAad(id), envelope), id);
        });
        return records.sort((a, b) => b.head - a.head || b.createdAt - a.createdAt);
      },

      async mark(kind, label) {
        const head = await transact(
          database,
          ['metadata', 'updates'],
          'readonly',
          async (tx) => {
            const cursor = await request(tx.objectStore('updates').openKeyCursor(null, 'prev'));
            return cursor ? (cursor.key as number) : null;
          },
          guarded,
        );
        if (head === null) throw new Error('Save the manuscript before creating a version.');
        const record = checkVersionRecord({ id: crypto.randomUUID(), head, createdAt: Date.now(), kind, label: String(label).slice(0, 160) });
        const envelope = await sealJson(key, versionAad(record.id), record);
        await transact(database, ['metadata', 'versions'], 'readwrite', (tx) => request(tx.objectStore('versions').add(envelope, record.id)), guarded);
        return record;
      },

      async replay(versionId) {
        const record = await readVersion(versionId);
        return load(record.head);
      },
    },

    archive: {
      async read(signal) {
        signal?.throwIfAborted();
        const [updateKeys, updateValues, versionKeys, versionValues] = await transact(
          database,
          [...STORES],
          'readonly',
          async (tx) => {
            const updates = tx.objectStore('updates');
            const versions = tx.objectStore('versions');
            return Promise.all([
              request(updates.getAllKeys()),
              request(updates.getAll()),
              request(versions.getAllKeys()),
              request(versions.getAll()),
            ]);
          },
          guarded,
        );
        const between = () => signal?.throwIfAborted();
        const envelopes = updateValues.map((value) => checkEnvelopeVersion(value, 'Unsupported journal format'));
        const updates: ArchiveUpdate[] = await mapBounded(
          envelopes,
          OPEN_WIDTH,
          async (envelope, i) => ({ head: updateKeys[i] as number, bytes: await unseal(key, JOURNAL_UPDATE_AAD, envelope) }),
          between,
        );
        between();
        const versions = await mapBounded(
          versionValues,
          OPEN_WIDTH,
          async (value, i) => {
            const id = versionKeys[i] as string;
            const envelope = checkEnvelopeVersion(value, StorageMessage.versionNotFound);
            return checkVersionRecord(await unsealJson(key, versionAad(id), envelope), id);
          },
          between,
        );
        signal?.throwIfAborted();
        return checkArchiveData({ updates, versions });
      },

      async restore(data, archiveHash) {
        const checked = checkArchiveData(data, true);
        if (typeof archiveHash !== 'string' || !ARCHIVE_HASH.test(archiveHash)) throw new Error('Invalid archive identity');
        const updates = await mapBounded(checked.updates, OPEN_WIDTH, async (u) => ({ head: u.head, envelope: await seal(key, JOURNAL_UPDATE_AAD, u.bytes) }));
        const versions = await mapBounded(checked.versions, OPEN_WIDTH, async (v) => ({ id: v.id, envelope: await sealJson(key, versionAad(v.id), v) }));
        return transact(
          database,
          [...STORES],
          'readwrite',
          async (tx) => {
            const metadata = tx.objectStore('metadata');
            const updateStore = tx.objectStore('updates');
            const versionStore = tx.objectStore('versions');
            const [updateCount, versionCount] = await Promise.all([request(updateStore.count()), request(versionStore.count())]);
            if (updateCount > 0 || versionCount > 0) {
              // A completed restore of this same archive that was interrupted before it was reported.
              if ((await request(metadata.get('archive'))) === archiveHash) return false;
              throw new Error(StorageCode.archiveRequiresEmptyJournal);
            }
            // Explicit heads also move the key generator past the last one, so later appends follow them.
            for (const u of updates) updateStore.add(u.envelope, u.head);
            for (const v of versions) versionStore.add(v.envelope, v.id);
            // A merged state can only stand for updates that were here before.
            metadata.delete(MERGED_STATE_KEY);
            await request(metadata.put(archiveHash, 'archive'));
            return true;
          },
          guarded,
        );
      },
    },

    identity: () => provisionSigningPair(database),
    signingPublicKey: () => storedSigningPublicKey(database),

    permanence: {
      async save(receiptId, bytes) {
        const id = checkReceiptId(receiptId);
        const envelope = await seal(key, receiptAad(id), checkReceiptBytes(bytes));
        await transact(database, ['metadata'], 'readwrite', (tx) => request(tx.objectStore('metadata').put(envelope, RECEIPT_PREFIX + id)), guarded);
      },

      async read(receiptId) {
        const id = checkReceiptId(receiptId);
        const [storedKey, stored] = await transact(
          database,
          ['metadata'],
          'readonly',
          async (tx) => {
            const metadata = tx.objectStore('metadata');
            return Promise.all([request(metadata.getKey(RECEIPT_PREFIX + id)), request(metadata.get(RECEIPT_PREFIX + id))]);
          },
          guarded,
        );
        if (storedKey === undefined) return null;
        try {
          const iv = storedBytes((stored as SealedEnvelope | null)?.iv);
          const ciphertext = storedBytes((stored as SealedEnvelope | null)?.ciphertext);
          if (envelopeVersion(stored) !== 1 || !iv || iv.length !== 12 || !ciphertext || ciphertext.length < 17 || ciphertext.length > 16_400) {
            throw new Error('Invalid permanent receipt envelope');
          }
          return checkReceiptBytes(await unseal(key, receiptAad(id), stored as SealedEnvelope));
        } catch (error) {
          throw new Error(StorageCode.receiptUnreadable, { cause: error });
        }
      },

      async list(afterId) {
        const lower = afterId === undefined ? RECEIPT_PREFIX : RECEIPT_PREFIX + checkReceiptId(afterId);
        const range = IDBKeyRange.bound(lower, RECEIPT_PREFIX + '\uffff', afterId !== undefined, true);
        const keys = await transact(database, ['metadata'], 'readonly', (tx) => request(tx.objectStore('metadata').getAllKeys(range, RECEIPT_LIST_LIMIT)), guarded);
        return keys.map((k) => checkReceiptId((k as string).slice(RECEIPT_PREFIX.length)));
      },
    },

    close: () => database.close(),
  };
}

/**
 * Erases a work database (the legacy one when `workId` is null or absent): clears the key, the
 * signing pair, every update, version and receipt, and leaves the tombstone.
 */
export async function eraseWork(workId?: string | null): Promise<void> {
  const database = await openDatabase(workDatabaseName(workId), WORK_DATABASE_VERSION, workSchema, false);
  try {
    await transact(database, [...STORES], 'readwrite', async (tx) => {
      await Promise.all(STORES.map((name) => request(tx.objectStore(name).clear())));
      await request(tx.objectStore('metadata').put(true, 'erased'));
    });
  } finally {
    database.close();
  }
}
