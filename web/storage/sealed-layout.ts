import { request } from './database';
import { JOURNAL_UPDATE_AAD, catalogAad, receiptAad, versionAad, type SealedEnvelope } from './envelope';
import { MERGED_STATE_KEY } from './merged-state';
import { RECEIPT_PREFIX } from './receipt';

/** One sealed record as stored: its store, its key and its envelope. */
export interface SealedRecord {
  readonly store: string;
  readonly key: IDBValidKey;
  readonly value: unknown;
}

/** Where a kind of database keeps its sealed records, and the associated data of each. */
export interface SealedLayout {
  /** Every store that holds sealed records, with `metadata` (which holds the key). */
  readonly stores: readonly string[];
  /** Reads every sealed record in `tx`, in store and key order. */
  read(tx: IDBTransaction): Promise<SealedRecord[]>;
  /** The same records' stores and keys only, in the same order. */
  keys(tx: IDBTransaction): Promise<Array<Pick<SealedRecord, 'store' | 'key'>>>;
  /** `metadata` keys of derived records that are dropped, not sealed again, when the key is replaced. */
  readonly derived?: readonly string[];
  /** The associated data `record` was sealed with. */
  associatedData(record: SealedRecord): string;
  /**
   * For records that hold more than their envelope: the envelope inside a stored value, and the
   * value to store once it is sealed again. Without them the value is the envelope itself.
   */
  readonly envelope?: {
    open(value: unknown): unknown;
    replace(value: unknown, sealed: SealedEnvelope): unknown;
  };
}

async function whole(tx: IDBTransaction, store: string, range?: IDBKeyRange): Promise<SealedRecord[]> {
  const s = tx.objectStore(store);
  const [keys, values] = await Promise.all([request(s.getAllKeys(range)), request(s.getAll(range))]);
  return keys.map((key, i) => ({ store, key, value: values[i] }));
}

async function keysOf(tx: IDBTransaction, store: string, range?: IDBKeyRange): Promise<Array<Pick<SealedRecord, 'store' | 'key'>>> {
  return (await request(tx.objectStore(store).getAllKeys(range))).map((key) => ({ store, key }));
}

const RECEIPTS = () => IDBKeyRange.bound(RECEIPT_PREFIX, RECEIPT_PREFIX + '\uffff', false, true);

/** A work database: journal updates, versions and permanent receipts. */
export const journalLayout: SealedLayout = {
  stores: ['metadata', 'updates', 'versions'],
  derived: [MERGED_STATE_KEY],
  async read(tx) {
    const [updates, versions, receipts] = await Promise.all([whole(tx, 'updates'), whole(tx, 'versions'), whole(tx, 'metadata', RECEIPTS())]);
    return [...updates, ...versions, ...receipts];
  },
  async keys(tx) {
    const [updates, versions, receipts] = await Promise.all([keysOf(tx, 'updates'), keysOf(tx, 'versions'), keysOf(tx, 'metadata', RECEIPTS())]);
    return [...updates, ...versions, ...receipts];
  },
  associatedData(record) {
    if (record.store === 'updates') return JOURNAL_UPDATE_AAD;
    if (record.store === 'versions') return versionAad(record.key as string);
    return receiptAad((record.key as string).slice(RECEIPT_PREFIX.length));
  },
};

/** The library database: catalog entries. */
export const catalogLayout: SealedLayout = {
  stores: ['metadata', 'books'],
  read: (tx) => whole(tx, 'books'),
  keys: (tx) => keysOf(tx, 'books'),
  associatedData: (record) => catalogAad(record.key as string),
};
