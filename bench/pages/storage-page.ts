// Page side of the storage benchmark: real IndexedDB and Web Crypto in Chromium. Each run
// answers raw samples; the Node side summarises them.
import { Y } from '../../web/testing/yjs';
import { initializeWork, readWorkView } from '../../web/model';
import { openJournal, type ArchiveData } from '../../web/storage';
import { replayUpdates, Writer } from '../../web/writer';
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

/** Opening a journal of 20,000 records (~8 M characters) beside applying the merged state at once. */
async function largeJournal() {
  // Build the journal as typing would: the initial content, then ~400 characters per record.
  const source = new Y.Doc();
  const updates: Uint8Array[] = [];
  source.on('update', (u: Uint8Array) => updates.push(u));
  init(source);
  const scene = readWorkView(source).scenes[0].text;
  const words = 'matin brume quai lanterne silence pas voix porte rue fenêtre '.repeat(7).slice(0, 400);
  while (updates.length < 20_000) scene.insert(scene.length, words);
  const journalUpdates = updates.map((bytes, i) => ({ head: i + 1, bytes }));
  const data: ArchiveData = { updates: journalUpdates, versions: [] };
  const characters = scene.length;
  const bytes = journalUpdates.reduce((s, u) => s + u.bytes.length, 0);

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

(globalThis as { storageBench?: unknown }).storageBench = { saveLatency, largeJournal };
