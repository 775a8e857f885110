// Page side of the relay runs (sync-browser.test.mjs, bench/sync.mjs): one device holding a shared
// work in its real journal, kept converged by a relay session, driven through `syncPage`.
import { Y } from '../../../web/testing/yjs';
import { addScene, initializeWork, readWorkView, renameScene, toMarkdown } from '../../../web/model';
import { openJournal } from '../../../web/storage';
import { below, pick, prng } from '../../../web/testing';
import { replayUpdates, Writer } from '../../../web/writer';
import { decodeBase64Url, encodeBase64Url, SyncSession, type Channel } from '../../../web/sync';

let writer: Writer | null = null;
let session: SyncSession | null = null;
let rawArrival: Promise<number> | null = null;

function describe(doc: Y.Doc): { vector: string; markdown: string } {
  return { vector: encodeBase64Url(Y.encodeStateVector(doc)), markdown: toMarkdown(readWorkView(doc)) };
}

function edit(random: () => number, doc: Y.Doc, tag: string): void {
  const view = readWorkView(doc);
  const scene = pick(
    random,
    view.scenes.filter((s) => !s.trashed),
  );
  const text = scene.text;
  const roll = below(random, 10);
  if (roll === 0) addScene(doc, pick(random, view.chapters), `Scène ${tag}`);
  else if (roll === 1) renameScene(doc, scene.id, `Titre ${tag}`);
  else if (roll < 4 && text.length > 0) {
    const at = below(random, text.length);
    text.delete(at, Math.min(text.length - at, 1 + below(random, 12)));
  } else text.insert(below(random, text.length + 1), `${tag} `);
}

(globalThis as unknown as { syncPage: unknown }).syncPage = {
  /** Opens the work (from `bootstrap`, or a new one) and starts its relay session; answers its whole state. */
  async open(workId: string, channel: Channel, relay: string, bootstrap: string | null, pollMs: number): Promise<string> {
    writer = await Writer.open(await openJournal(workId), (doc) => {
      if (bootstrap) Y.applyUpdate(doc, decodeBase64Url(bootstrap, 33_554_432));
      else initializeWork(doc, 'Le phare', 'Chapitre I', 'Première scène');
    });
    session = await SyncSession.start(writer, channel, relay, { pollMs });
    return encodeBase64Url(Y.encodeStateAsUpdate(writer.doc));
  },
  /** `count` random author actions, each tagged so that lost text can be told apart. */
  edit(seed: number, count: number, tag: string): void {
    const random = prng(seed);
    for (let i = 0; i < count; i++) edit(random, writer!.doc, `${tag}-${i}`);
  },
  /** Writes `length` characters into the first scene at once; answers the time just before. */
  insertText(length: number): number {
    const started = Date.now();
    readWorkView(writer!.doc).scenes[0].text.insert(0, 'é'.repeat(length));
    return started;
  },
  /** Resolves with the time at which the first scene holds `length` characters, saved. */
  whenText(length: number): Promise<number> {
    return new Promise((resolve) => {
      const check = () => {
        if (writer!.state === 'saved' && readWorkView(writer!.doc).scenes[0].text.length >= length) {
          stop();
          resolve(Date.now());
        }
      };
      const stop = writer!.subscribe(check);
      check();
    });
  },
  /** Sends `bytes` bytes in 128 KiB binary frames over a plain WebSocket; answers the time just before. */
  async rawSend(address: string, bytes: number): Promise<number> {
    const socket = new WebSocket(address);
    await new Promise((resolve) => (socket.onopen = resolve));
    const frame = new Uint8Array(131_072).fill(7);
    const started = Date.now();
    for (let sent = 0; sent < bytes; sent += frame.length) socket.send(sent + frame.length <= bytes ? frame : frame.subarray(0, bytes - sent));
    return started;
  },
  /** Listens on a plain WebSocket for `bytes` bytes; `rawDone` then tells when they were all there. */
  async rawReceive(address: string, bytes: number): Promise<void> {
    const socket = new WebSocket(address);
    socket.binaryType = 'arraybuffer';
    await new Promise((resolve) => (socket.onopen = resolve));
    let received = 0;
    const done = new Promise<number>((resolve) => {
      socket.onmessage = (event) => {
        received += (event.data as ArrayBuffer).byteLength;
        if (received >= bytes) resolve(Date.now());
      };
    });
    rawArrival = done;
  },
  rawDone: (): Promise<number> => rawArrival!,
  /** Drops the connection from this side; the session reconnects by itself. */
  drop(): void {
    session?.socket?.close();
  },
  status() {
    return { state: session?.state ?? 'none', saved: writer?.state ?? 'none', ...describe(writer!.doc) };
  },
  async settle(): Promise<void> {
    await session?.settle();
  },
  /** What a reload would find: the journal replayed into a fresh document. */
  async read(workId: string): Promise<{ vector: string; markdown: string }> {
    const journal = await openJournal(workId, { existingOnly: true });
    const doc = new Y.Doc();
    await replayUpdates(doc, await journal.load(), 'replay');
    journal.close();
    return describe(doc);
  },
};
