// Opening from the kept merged state in real Chromium: the same document as a replay of every
// update, whatever happened since it was written; anything wrong with it is set aside.
import * as Y from 'yjs';
import { TopLevel, addScene, initializeWork, readWorkView } from '../model';
import { MERGED_STATE_KEY, WORK_DATABASE_PREFIX, openJournal, type Journal } from '../storage';
import { deleteCreatedDatabases, freshWorkId, rawOpen, rawRequest } from '../storage/test-helpers';
import { replayUpdates } from './replay';
import { Writer } from './writer';

const writers: Writer[] = [];
const journals: Journal[] = [];
afterEach(async () => {
  for (const w of writers.splice(0)) w.close();
  for (const j of journals.splice(0)) j.close();
  await deleteCreatedDatabases();
});

const init = (doc: Y.Doc) => initializeWork(doc, 'Titre', 'Chapitre I', 'Première scène');

async function open(id: string): Promise<Writer> {
  const writer = await Writer.open(await openJournal(id), init);
  writers.push(writer);
  return writer;
}

async function journal(id: string): Promise<Journal> {
  const j = await openJournal(id, { existingOnly: true });
  journals.push(j);
  return j;
}

/** Types `n` saved records into the first scene. */
async function typeRecords(writer: Writer, n: number, word = 'mot'): Promise<void> {
  const text = writer.work.scenes[0].text;
  for (let i = 0; i < n; i++) {
    text.insert(text.length, `${word}${i} `);
    await writer.flush();
  }
}

/** Everything a document holds, read the same way whichever types it has touched. */
function content(doc: Y.Doc): unknown {
  return Object.fromEntries(Object.values(TopLevel).map((name) => [name, doc.getMap(name).toJSON()]));
}

/** The work as a replay of every stored update gives it. */
async function replayed(id: string): Promise<{ json: unknown; vector: Uint8Array }> {
  const j = await journal(id);
  const doc = new Y.Doc();
  await replayUpdates(doc, await j.load(), 'replay');
  return { json: content(doc), vector: Y.encodeStateVector(doc) };
}

/** Reopens the work and checks it equals a plain replay; answers what the opening read. */
async function reopenMatches(id: string, writer: Writer): Promise<{ merged: boolean; rest: number; writer: Writer }> {
  writer.close();
  const peek = await (await journal(id)).opening();
  const again = await open(id);
  const plain = await replayed(id);
  expect(content(again.doc)).toEqual(plain.json);
  expect(Y.encodeStateVector(again.doc)).toEqual(plain.vector);
  return { merged: peek.merged !== null, rest: peek.updates.length, writer: again };
}

async function rawMetadata(id: string, act: (s: IDBObjectStore) => IDBRequest): Promise<unknown> {
  const db = await rawOpen(WORK_DATABASE_PREFIX + id, 2);
  try {
    return await rawRequest(db, 'metadata', 'readwrite', act);
  } finally {
    db.close();
  }
}
const storedMerged = (id: string) => rawMetadata(id, (s) => s.get(MERGED_STATE_KEY)) as Promise<Record<string, unknown> | undefined>;
const putMerged = (id: string, value: unknown) => rawMetadata(id, (s) => s.put(value, MERGED_STATE_KEY));

describe('the kept merged state', () => {
  test('opens the same document as a replay, with only the updates after it, through appends, restores and remote changes', async () => {
    const id = freshWorkId();
    let writer = await open(id);
    await typeRecords(writer, 30);
    const version = await writer.checkpoint('manual');
    expect(await writer.keepMergedState()).toBe(true);
    let seen = await reopenMatches(id, writer);
    expect(seen).toMatchObject({ merged: true, rest: 0 });
    writer = seen.writer;

    const steps: Array<[string, (w: Writer) => Promise<void>]> = [
      ['more appends', (w) => typeRecords(w, 12, 'suite')],
      ['a restored version', (w) => w.restoreWorkVersion(version.id)],
      [
        'changes from another device',
        async (w) => {
          const remote = new Y.Doc();
          Y.applyUpdate(remote, Y.encodeStateAsUpdate(w.doc));
          addScene(remote, readWorkView(remote).chapters[0], 'Venue d’ailleurs');
          readWorkView(remote).scenes[0].text.insert(0, 'Ailleurs. ');
          Y.applyUpdate(w.doc, Y.encodeStateAsUpdate(remote, Y.encodeStateVector(w.doc)), 'sync');
          await w.flush();
        },
      ],
    ];
    for (const [name, step] of steps) {
      await step(writer);
      await writer.settle();
      // First with the older merged state and the updates after it, then with a fresh one.
      seen = await reopenMatches(id, writer);
      expect(seen.merged, name).toBe(true);
      expect(seen.rest, name).toBeGreaterThan(0);
      expect(await seen.writer.keepMergedState(), name).toBe(true);
      seen = await reopenMatches(id, seen.writer);
      expect(seen, name).toMatchObject({ merged: true, rest: 0 });
      writer = seen.writer;
    }
    expect(writer.work.scenes.some((s) => s.title === 'Venue d’ailleurs')).toBe(true);
  });

  test('is not written while anything is unsaved, and never counts as an update', async () => {
    const id = freshWorkId();
    const writer = await open(id);
    await typeRecords(writer, 3);
    const text = writer.work.scenes[0].text;
    text.insert(0, 'pas encore ');
    expect(writer.state).toBe('pending');
    expect(await writer.keepMergedState()).toBe(false);
    await writer.flush();
    const before = await (await journal(id)).load();
    expect(await writer.keepMergedState()).toBe(true);
    expect(await (await journal(id)).load()).toEqual(before);
  });

  // Each case spoils the kept record in its own way; the work must open complete and the record go.
  const spoilers: Array<[string, (id: string, other: string, record: Record<string, unknown>) => Promise<unknown>]> = [
    ['altered ciphertext', async (id, _o, r) => putMerged(id, { ...r, ciphertext: new Blob([flip(await bytesOf(r.ciphertext), 40)]) })],
    ['altered ciphertext kept inline', async (id, _o, r) => putMerged(id, { ...r, ciphertext: flip(await bytesOf(r.ciphertext), 10) })],
    ['a cut ciphertext', async (id, _o, r) => putMerged(id, { ...r, ciphertext: (r.ciphertext as Blob).slice(0, 100) })],
    ['another head', async (id, _o, r) => putMerged(id, { ...r, head: (r.head as number) - 1 })],
    ['an anchor naming no update of this journal', async (id, _o, r) => putMerged(id, { ...r, anchor: flip(r.anchor as Uint8Array<ArrayBuffer>, 0) })],
    ['a head past the journal', async (id, _o, r) => putMerged(id, { ...r, head: (r.head as number) + 1000 })],
    ['another work’s record', async (id, other) => putMerged(id, await storedMerged(other))],
    ['an unknown format', async (id, _o, r) => putMerged(id, { ...r, version: 2 })],
    ['not a record at all', async (id) => putMerged(id, 'merged')],
    [
      'a sealed state that is not the work',
      async (id, _o, r) => {
        const j = await journal(id);
        expect(await j.mergedState.write(Y.encodeStateAsUpdate(new Y.Doc()), r.head as number)).toBe(true);
      },
    ],
    [
      'sealed bytes that are no document state',
      async (id, _o, r) => {
        const j = await journal(id);
        expect(await j.mergedState.write(new Uint8Array([7, 200, 1, 9, 9, 9]), r.head as number)).toBe(true);
      },
    ],
  ];

  test.each(spoilers)('%s is set aside: the work opens complete and a new one is written later', async (_name, spoil) => {
    const id = freshWorkId();
    const other = freshWorkId();
    const elsewhere = await open(other);
    await typeRecords(elsewhere, 4, 'autre');
    expect(await elsewhere.keepMergedState()).toBe(true);
    elsewhere.close();

    const writer = await open(id);
    await typeRecords(writer, 20);
    expect(await writer.keepMergedState()).toBe(true);
    writer.close();
    const record = (await storedMerged(id))!;
    await spoil(id, other, record);

    const again = await open(id);
    const plain = await replayed(id);
    expect(content(again.doc)).toEqual(plain.json);
    expect(again.work.scenes[0].text.toString()).toContain('mot19 ');
    expect(await storedMerged(id)).toBeUndefined();
    expect(await again.keepMergedState()).toBe(true);
    const fresh = await reopenMatches(id, again);
    expect(fresh).toMatchObject({ merged: true, rest: 0 });
  });
});

async function bytesOf(stored: unknown): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await (stored as Blob).arrayBuffer());
}

function flip(bytes: Uint8Array<ArrayBuffer>, at: number): Uint8Array<ArrayBuffer> {
  const copy = bytes.slice();
  copy[at] ^= 0x01;
  return copy;
}
