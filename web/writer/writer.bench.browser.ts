// Storage figures in real Chromium; prints them, asserts nothing about time.
// Run from web/: npx vitest run --config writer/writer.bench.config.ts
import * as Y from 'yjs';
import { initializeWork, readWorkView } from '../model';
import { openJournal, type ArchiveData } from '../storage';
import { deleteCreatedDatabases, freshWorkId, track } from '../storage/test-helpers';
import { replayUpdates } from './replay';
import { Writer } from './writer';

afterAll(() => deleteCreatedDatabases());

const init = (doc: Y.Doc) => initializeWork(doc, 'Banc', 'Chapitre I', 'Première scène');

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
const ms = (n: number) => n.toFixed(2) + ' ms';

function whenSaved(writer: Writer): Promise<void> {
  return new Promise((resolve) => {
    const stop = writer.subscribe(() => {
      if (writer.state === 'saved' && writer.pending.length === 0 && !writer.writing) {
        stop();
        resolve();
      }
    });
  });
}

function strictPut(db: IDBDatabase, value: unknown): Promise<void> {
  return new Promise((resolve, reject) => {
    const tx = db.transaction('updates', 'readwrite', { durability: 'strict' });
    tx.objectStore('updates').add(value);
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error);
  });
}

test('edit to "saved" latency beside a bare strict put', async () => {
  const writer = await Writer.open(await openJournal(freshWorkId()), init);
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
    timed.push(performance.now() - t0);
  }
  for (let i = 0; i < 200; i++) {
    const t0 = performance.now();
    text.insert(text.length, chunk);
    await writer.flush();
    flushed.push(performance.now() - t0);
  }
  writer.close();

  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const r = indexedDB.open(track('mirl-bench-bare-' + crypto.randomUUID()), 1);
    r.onupgradeneeded = () => r.result.createObjectStore('updates', { autoIncrement: true });
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const bare: number[] = [];
  for (let i = 0; i < 200; i++) {
    const t0 = performance.now();
    await strictPut(db, { version: 1, iv: new Uint8Array(12), ciphertext: new Uint8Array(updateSize + 16) });
    bare.push(performance.now() - t0);
  }
  db.close();
  console.log(
    `[bench] update ~${updateSize} B | edit→"saved" with the 120 ms coalescing: p50 ${ms(percentile(timed, 50))} p95 ${ms(percentile(timed, 95))}` +
      ` | edit→flush→"saved": p50 ${ms(percentile(flushed, 50))} p95 ${ms(percentile(flushed, 95))}` +
      ` | bare strict put: p50 ${ms(percentile(bare, 50))} p95 ${ms(percentile(bare, 95))}`,
  );
});

test('opening a journal of 20,000 records (~8 M characters) beside applying the merged state', async () => {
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

  const id = freshWorkId();
  const journal = await openJournal(id);
  await journal.archive.restore(data, 'c'.repeat(64));
  let t0 = performance.now();
  const read = await journal.archive.read();
  const readMs = performance.now() - t0;
  journal.close();

  const loader = await openJournal(id);
  t0 = performance.now();
  const loaded = await loader.load();
  const loadMs = performance.now() - t0;
  loader.close();
  t0 = performance.now();
  await replayUpdates(new Y.Doc(), loaded, 'replay');
  const replayMs = performance.now() - t0;

  t0 = performance.now();
  const writer = await Writer.open(await openJournal(id), () => {
    throw new Error('unexpected empty journal');
  });
  const openMs = performance.now() - t0;
  const opened = readWorkView(writer.doc).scenes[0].text.length;
  writer.close();

  const merged = Y.encodeStateAsUpdate(source);
  t0 = performance.now();
  const direct = new Y.Doc();
  Y.applyUpdate(direct, merged);
  readWorkView(direct);
  const applyMs = performance.now() - t0;

  console.log(
    `[bench] journal ${journalUpdates.length} records, ${characters} characters, ${(bytes / 1e6).toFixed(1)} MB of updates` +
      ` | Writer.open: ${ms(openMs)} (scene ${opened === characters ? 'complete' : 'INCOMPLETE'}; load ${ms(loadMs)}, replay ${ms(replayMs)})` +
      ` | Y.applyUpdate of the merged state (${(merged.length / 1e6).toFixed(1)} MB): ${ms(applyMs)}` +
      ` | archive.read: ${ms(readMs)}, ${(bytes / 1e6 / (readMs / 1000)).toFixed(1)} MB/s, ${read.updates.length} records`,
  );
});
