// Archive figures, run inside a page (Chromium, or the desktop webview): write and read of the
// largest work archive and of a workshop of 20 works, beside one AES-GCM encryption and decryption
// of the same bytes in the same page. Bundled as one script by bench/archive.mjs, which drives it.
import { readArchive, readWorkshop, writeArchive, writeWorkshop } from '../../web/archive';
import { fromBase64Url, plainBytes } from '../../web/base';
import { initializeWork, readWorkView } from '../../web/model';
import type { ArchiveData } from '../../web/storage';
import { Y } from '../../web/testing/yjs';
import { replayUpdates } from '../../web/writer';

const MiB = 1024 * 1024;

/** A valid work whose updates total about `bytes`: one scene text grown in chunks, one update each. */
function workOf(bytes: number, chunk: number, title: string): ArchiveData {
  const doc = new Y.Doc();
  const updates: { head: number; bytes: Uint8Array }[] = [];
  doc.on('update', (u: Uint8Array) => updates.push({ head: updates.length + 1, bytes: u }));
  initializeWork(doc, title, 'Chapitre I', 'Première scène');
  const text = readWorkView(doc).scenes[0].text;
  const line = 'Une phrase de la marée qui monte, puis redescend. ';
  const piece = line.repeat(Math.ceil(chunk / line.length)).slice(0, chunk);
  let total = updates[0].bytes.length;
  while (total + chunk + 64 < bytes) {
    text.insert(text.length, piece);
    total += updates[updates.length - 1].bytes.length;
  }
  doc.destroy();
  const versions = [{ id: crypto.randomUUID(), head: 1, createdAt: Date.now(), kind: 'opening' as const, label: '' }];
  return { updates, versions };
}

const sizeOf = (data: ArchiveData) => data.updates.reduce((n, u) => n + u.bytes.length, 0);

const state: Record<string, unknown> = {};

async function timed<T>(f: () => Promise<T>): Promise<[T, number]> {
  const t0 = performance.now();
  const value = await f();
  return [value, performance.now() - t0];
}

/** The steps the driver calls one at a time, so it can measure the page's memory around each. */
const steps: Record<string, () => Promise<unknown>> = {
  async prepareWork() {
    // Close to the 33,554,432-byte bound: 8 KiB updates, 12 index bytes each.
    const data = workOf(33_554_432 - 300_000, 8192, 'Banc');
    state.work = data;
    return { updates: data.updates.length, bytes: sizeOf(data) };
  },
  async writeWork() {
    const [written, ms] = await timed(() => writeArchive(state.work as ArchiveData));
    state.workFile = written;
    return { ms, bytes: written.bytes.length };
  },
  async readWork() {
    const { bytes, code } = state.workFile as { bytes: Uint8Array; code: string };
    const [read, ms] = await timed(() => readArchive(bytes, code));
    return { ms, updates: read.data.updates.length };
  },
  async decryptWork() {
    // Only the platform's decryption of the file, as readArchive does it first.
    const { bytes, code } = state.workFile as { bytes: Uint8Array; code: string };
    const key = await crypto.subtle.importKey('raw', plainBytes(fromBase64Url(code.slice(7))), 'AES-GCM', false, ['decrypt']);
    const file = plainBytes(bytes);
    const [plain, ms] = await timed(() => crypto.subtle.decrypt({ name: 'AES-GCM', iv: file.subarray(8, 20), additionalData: file.subarray(0, 8) }, key, file.subarray(20)));
    return { ms, bytes: plain.byteLength };
  },
  async replayWork() {
    const data = state.work as ArchiveData;
    const doc = new Y.Doc();
    const [, ms] = await timed(() => replayUpdates(doc, data.updates.map((u) => u.bytes), 'replay'));
    readWorkView(doc);
    doc.destroy();
    return { ms };
  },
  async rawCrypto() {
    // The platform limit: one encryption and one decryption of the archive's size.
    const size = (state.workFile as { bytes: Uint8Array }).bytes.length - 36;
    const plain = new Uint8Array(size);
    for (let i = 0; i < size; i += 65536) crypto.getRandomValues(plain.subarray(i, Math.min(size, i + 65536)));
    const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const [sealedBytes, encryptMs] = await timed(() => crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, plain));
    const [, decryptMs] = await timed(() => crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, sealedBytes));
    return { encryptMs, decryptMs, bytes: size };
  },
  async dropWork() {
    delete state.work;
    delete state.workFile;
    return null;
  },
  async prepareWorkshop() {
    const books = Array.from({ length: 20 }, (_, i) => ({
      id: crypto.randomUUID(),
      createdAt: Date.now() - i,
      archived: i % 5 === 4,
      data: workOf(1.6 * MiB, 4096, `Ouvrage ${i + 1}`),
    }));
    state.books = books;
    return { works: books.length, bytes: books.reduce((n, b) => n + sizeOf(b.data), 0) };
  },
  async writeWorkshop() {
    const books = state.books as { id: string; archived: boolean }[];
    const [written, ms] = await timed(() => writeWorkshop(state.books as never, books[0].id));
    state.workshopFile = written;
    return { ms, bytes: written.bytes.length };
  },
  async readWorkshop() {
    const { bytes, code } = state.workshopFile as { bytes: Uint8Array; code: string };
    const [read, ms] = await timed(() => readWorkshop(bytes, code));
    return { ms, works: read.books.length };
  },
};

(globalThis as Record<string, unknown>).__mirlArchiveBench = (name: string) => steps[name]();
