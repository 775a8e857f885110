// Records figures inside a page (Chromium): a genesis record of a work whose journal holds 20,000
// records, with where its time goes; and the largest allowed archive, made for the reader's figures.
import { writeArchive } from '../../web/archive';
import { addScene, initializeWork, readWorkView } from '../../web/model';
import { journalCommitment } from '../../web/records';
import { openJournal, type ArchiveData } from '../../web/storage';
import { Y } from '../../web/testing/yjs';
import { Writer } from '../../web/writer';

const timeOf = (t0: number) => performance.now() - t0;

/** A work typed record by record: ~400 characters each, with a version every 2,000 records. */
function typedJournal(records: number): ArchiveData {
  const source = new Y.Doc();
  const updates: { head: number; bytes: Uint8Array }[] = [];
  source.on('update', (u: Uint8Array) => updates.push({ head: updates.length + 1, bytes: u }));
  initializeWork(source, 'Banc', 'Chapitre I', 'Première scène');
  const scene = readWorkView(source).scenes[0].text;
  const words = 'matin brume quai lanterne silence pas voix porte rue fenêtre '.repeat(7).slice(0, 400);
  while (updates.length < records) scene.insert(scene.length, words);
  source.destroy();
  const versions = [];
  for (let head = 1; head <= records; head += 2000) versions.push({ id: crypto.randomUUID(), head, createdAt: 1_700_000_000_000 + head, kind: head === 1 ? ('opening' as const) : ('automatic' as const), label: '' });
  return { updates, versions };
}

/** Genesis records of a 20,000-record journal: the whole computation, then its parts. */
async function genesis(runs: number) {
  const data = typedJournal(20_000);
  const id = crypto.randomUUID();
  const journal = await openJournal(id);
  await journal.archive.restore(data, 'b'.repeat(64));
  journal.close();
  const writer = await Writer.open(await openJournal(id), () => {
    throw new Error('unexpected empty journal');
  });
  const total: number[] = [];
  const read: number[] = [];
  const hash: number[] = [];
  for (let i = 0; i < runs; i++) {
    let t0 = performance.now();
    await writer.genesisCertificate();
    total.push(timeOf(t0));
    t0 = performance.now();
    const archive = await writer.journal.archive!.read();
    read.push(timeOf(t0));
    t0 = performance.now();
    await journalCommitment(archive);
    hash.push(timeOf(t0));
  }
  writer.close();
  const bytes = data.updates.reduce((n, u) => n + 12 + u.bytes.length, 0);
  return { records: data.updates.length, versions: data.versions.length, bytes, total, read, hash };
}

(globalThis as { recordsBench?: unknown }).recordsBench = { genesis };

/** How the largest archive is made: typed a word per record, or pasted 8 KiB per record. */
export type ArchiveShape = 'typed' | 'pasted';

/**
 * The largest work archive the reader opens, ~33.2 MB: a work typed one word per record (many small
 * records, a text of a few million characters) or pasted 8 KiB per record (few records, a text as
 * large as the archive); versions at its first, middle and last heads.
 */
export async function largestArchive(shape: ArchiveShape): Promise<{ bytes: Uint8Array; code: string; updates: number; characters: number }> {
  const doc = new Y.Doc();
  const updates: { head: number; bytes: Uint8Array }[] = [];
  doc.on('update', (u: Uint8Array) => updates.push({ head: updates.length + 1, bytes: u }));
  initializeWork(doc, 'Banc', 'Chapitre I', 'Première scène');
  // Typing goes round a thousand scenes, as a long work is written: one text per scene keeps each
  // insertion near its neighbours.
  if (shape === 'typed') for (let i = 2; i <= 1000; i++) addScene(doc, readWorkView(doc).chapters[0], `Scène ${i}`);
  const texts = readWorkView(doc).scenes.map((scene) => scene.text);
  const words = 'la marée monte puis redescend sur la digue du phare '.split(' ').filter(Boolean).map((w) => w + ' ');
  const piece = 'Une phrase de la marée qui monte, puis redescend. '.repeat(200).slice(0, 8192);
  let total = updates.reduce((n, u) => n + 12 + u.bytes.length, 0);
  const limit = 33_554_432 - 400_000;
  for (let i = 0; total < limit; i++) {
    const text = texts[i % texts.length];
    text.insert(text.length, shape === 'typed' ? words[i % words.length] : piece);
    total += 12 + updates[updates.length - 1].bytes.length;
  }
  const characters = texts.reduce((n, t) => n + t.length, 0);
  doc.destroy();
  const last = updates.length;
  const at = (head: number, kind: 'opening' | 'automatic' | 'manual') => ({ id: crypto.randomUUID(), head, createdAt: 1_700_000_000_000 + head, kind, label: '' });
  const written = await writeArchive({ updates, versions: [at(1, 'opening'), at(Math.floor(last / 2), 'automatic'), at(last, 'manual')] });
  return { bytes: written.bytes, code: written.code, updates: last, characters };
}
