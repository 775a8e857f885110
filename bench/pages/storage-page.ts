// Page side of the storage benchmark: real IndexedDB and Web Crypto in Chromium. Each run
// answers raw samples; the Node side summarises them.
import { Y } from '../../web/testing/yjs';
import { initializeWork, readWorkView } from '../../web/model';
import { MERGED_STATE_KEY, WORK_DATABASE_PREFIX, eraseWork, openJournal, seal, unseal, type ArchiveData } from '../../web/storage';
import { applyMergedState, replayUpdates, Writer } from '../../web/writer';
import { whenSaved } from '../../web/writer/testing';

const init = (doc: Y.Doc) => initializeWork(doc, 'Banc', 'Chapitre I', 'Première scène');

function strictPut(db: IDBDatabase, value: unknown): Promise<void> {
  return new Promise((resolve, reject) => {
    const tx = db.transaction('updates', 'readwrite', { durability: 'strict' });
    tx.objectStore('updates').add(value);
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error);
  });
}

function timeOf(t0: number): number {
  return performance.now() - t0;
}

/** Edit → "saved" with the coalescing delay, edit → flush → "saved", and a bare strict put of the same size. */
async function saveLatency(): Promise<{ updateSize: number; timed: number[]; flushed: number[]; bare: number[] }> {
  const writer = await Writer.open(await openJournal(crypto.randomUUID()), init);
  const text = readWorkView(writer.doc).scenes[0].text;
  const chunk = 'Une phrase de quarante caractères, ou presque. '.repeat(2);
  let updateSize = 0;
  writer.doc.on('update', (u: Uint8Array) => (updateSize = u.length));
  const timed: number[] = [];
  const flushed: number[] = [];
  for (let i = 0; i < 60; i++) {
    const t0 = performance.now();
    text.insert(text.length, chunk);
    await whenSaved(writer);
    timed.push(timeOf(t0));
  }
  for (let i = 0; i < 200; i++) {
    const t0 = performance.now();
    text.insert(text.length, chunk);
    await writer.flush();
    flushed.push(timeOf(t0));
  }
  writer.close();

  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const r = indexedDB.open('mirl-bench-bare-' + crypto.randomUUID(), 1);
    r.onupgradeneeded = () => r.result.createObjectStore('updates', { autoIncrement: true });
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const bare: number[] = [];
  for (let i = 0; i < 200; i++) {
    const t0 = performance.now();
    await strictPut(db, { version: 1, iv: new Uint8Array(12), ciphertext: new Uint8Array(updateSize + 16) });
    bare.push(timeOf(t0));
  }
  db.close();
  return { updateSize, timed, flushed, bare };
}

/** The largest work as typing writes it: the initial content, then ~400 characters per record, 20,000 records. */
function largeWork(): { source: Y.Doc; data: ArchiveData; characters: number; bytes: number } {
  const source = new Y.Doc();
  const updates: Uint8Array[] = [];
  source.on('update', (u: Uint8Array) => updates.push(u));
  init(source);
  const scene = readWorkView(source).scenes[0].text;
  const words = 'matin brume quai lanterne silence pas voix porte rue fenêtre '.repeat(7).slice(0, 400);
  while (updates.length < 20_000) scene.insert(scene.length, words);
  const journalUpdates = updates.map((bytes, i) => ({ head: i + 1, bytes }));
  return { source, data: { updates: journalUpdates, versions: [] }, characters: scene.length, bytes: journalUpdates.reduce((s, u) => s + u.bytes.length, 0) };
}

/** Opening a journal of 20,000 records (~8 M characters) beside applying the merged state at once. */
async function largeJournal() {
  const { source, data, characters, bytes } = largeWork();
  const journalUpdates = data.updates;

  const id = crypto.randomUUID();
  const journal = await openJournal(id);
  await journal.archive.restore(data, 'c'.repeat(64));
  let t0 = performance.now();
  const read = await journal.archive.read();
  const readMs = timeOf(t0);
  journal.close();

  const loader = await openJournal(id);
  t0 = performance.now();
  const loaded = await loader.load();
  const loadMs = timeOf(t0);
  loader.close();
  t0 = performance.now();
  await replayUpdates(new Y.Doc(), loaded, 'replay');
  const replayMs = timeOf(t0);

  t0 = performance.now();
  const writer = await Writer.open(await openJournal(id), () => {
    throw new Error('unexpected empty journal');
  });
  const openMs = timeOf(t0);
  const complete = readWorkView(writer.doc).scenes[0].text.length === characters;
  writer.close();

  const merged = Y.encodeStateAsUpdate(source);
  t0 = performance.now();
  readWorkView((() => {
    const direct = new Y.Doc();
    Y.applyUpdate(direct, merged);
    return direct;
  })());
  const applyMs = timeOf(t0);

  // The same journal written by an earlier release (its key kept as it is), opened inside the
  // desktop host: its key is replaced by a wrapped one and every record is sealed again.
  const g = globalThis as Record<string, unknown>;
  const device = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['wrapKey', 'unwrapKey']);
  g.__MIRL_PACKAGED_RELEASE__ = 'b'.repeat(64);
  g.__MIRL_HOST__ = Object.freeze({ invoke: () => Promise.reject('unused'), deviceKey: () => Promise.resolve(device), keyProtection: 'keyring' });
  let migrateMs: number;
  let wrappedLoadMs: number;
  try {
    t0 = performance.now();
    const migrated = await openJournal(id, { existingOnly: true });
    migrateMs = timeOf(t0);
    t0 = performance.now();
    await migrated.load();
    wrappedLoadMs = timeOf(t0);
    migrated.close();
  } finally {
    delete g.__MIRL_PACKAGED_RELEASE__;
    delete g.__MIRL_HOST__;
  }
  return {
    records: journalUpdates.length, characters, bytes, readMs, readRecords: read.updates.length, loadMs, replayMs, openMs, complete,
    mergedBytes: merged.length, applyMs, migrateMs, wrappedLoadMs,
  };
}

const openWriter = (id: string) =>
  openJournal(id).then((journal) =>
    Writer.open(journal, () => {
      throw new Error('unexpected empty journal');
    }),
  );

/** One opening to an editable scene: Writer.open, then the scene's text as the editor takes it. */
async function timedOpen(id: string, characters: number): Promise<number> {
  const t0 = performance.now();
  const writer = await openWriter(id);
  const length = readWorkView(writer.doc).scenes[0].text.length;
  const ms = timeOf(t0);
  writer.close();
  if (length !== characters) throw new Error(`opened ${length} of ${characters} characters`);
  return ms;
}

/**
 * Opening the largest work with and without its kept merged state, beside the floor measured in
 * the same page: the platform's AES-GCM decryption of the merged state's bytes plus one
 * `Y.applyUpdate` of them.
 */
async function openLargest(runs: number, plainRuns: number) {
  const { data, characters } = largeWork();
  const id = crypto.randomUUID();
  const journal = await openJournal(id);
  await journal.archive.restore(data, 'e'.repeat(64));
  journal.close();
  // The first opening makes the work's first version; later ones read it like any work's.
  const first = await openWriter(id);
  first.close();

  const discard = async () => {
    const j = await openJournal(id);
    await j.mergedState.discard();
    j.close();
  };
  const keeper = await openWriter(id);
  const merged = Y.encodeStateAsUpdate(keeper.doc);
  let t0 = performance.now();
  if (!(await keeper.keepMergedState())) throw new Error('the merged state was not written');
  const keepMs = timeOf(t0);
  keeper.close();
  const withMerged: number[] = [];
  for (let i = 0; i < runs; i++) withMerged.push(await timedOpen(id, characters));

  // Where an opening from the merged state spends its time, step by step.
  const steps = { database: [] as number[], read: [] as number[], apply: [] as number[] };
  for (let i = 0; i < runs; i++) {
    t0 = performance.now();
    const j = await openJournal(id);
    steps.database.push(timeOf(t0));
    t0 = performance.now();
    const opening = await j.opening();
    steps.read.push(timeOf(t0));
    const doc = new Y.Doc();
    t0 = performance.now();
    await applyMergedState(doc, opening.merged!, opening.updates);
    steps.apply.push(timeOf(t0));
    doc.destroy();
    j.close();
  }

  // What the floor leaves out: IndexedDB handing back the kept record and its Blob's bytes, alone.
  const bareRead: number[] = [];
  for (let i = 0; i < runs; i++) {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const r = indexedDB.open(WORK_DATABASE_PREFIX + id);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    t0 = performance.now();
    const record = await new Promise<{ ciphertext: Blob | Uint8Array }>((resolve, reject) => {
      const r = db.transaction('metadata', 'readonly').objectStore('metadata').get(MERGED_STATE_KEY);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const bytes = record.ciphertext instanceof Blob ? await record.ciphertext.arrayBuffer() : record.ciphertext;
    bareRead.push(timeOf(t0));
    db.close();
    if (bytes.byteLength < merged.length) throw new Error('the kept merged state is shorter than the state');
  }

  const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  const sealed = await seal(key, 'bench', merged);
  const decrypt: number[] = [];
  const apply: number[] = [];
  const floor: number[] = [];
  for (let i = 0; i < runs; i++) {
    t0 = performance.now();
    await unseal(key, 'bench', sealed);
    decrypt.push(timeOf(t0));
    const doc = new Y.Doc();
    t0 = performance.now();
    Y.applyUpdate(doc, merged);
    apply.push(timeOf(t0));
    doc.destroy();
    floor.push(decrypt[i] + apply[i]);
  }
  // The plain replays come last: the garbage of 20,000 records decrypted and replayed would
  // otherwise be collected during the openings from the merged state measured after them.
  const plain: number[] = [];
  for (let i = 0; i < plainRuns; i++) {
    await discard();
    plain.push(await timedOpen(id, characters));
  }
  await eraseWork(id);
  return { records: data.updates.length, characters, mergedBytes: merged.length, keepMs, plain, withMerged, decrypt, apply, floor, bareRead, steps };
}

(globalThis as { storageBench?: unknown }).storageBench = { saveLatency, largeJournal, openLargest };
