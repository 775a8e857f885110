// Page side of the two-device records test: a real Writer on a real work database, kept converged
// with the other device's by a relay session through mirl-server, and what each page lists of the
// signed entries.
import { Y } from '../../../web/testing/yjs';
import { contributionsMap, initializeWork } from '../../../web/model';
import { openJournal } from '../../../web/storage';
import { decodeBase64Url, encodeBase64Url, SyncSession, type Channel } from '../../../web/sync';
import { Writer } from '../../../web/writer';

let writer: Writer | null = null;
let session: SyncSession | null = null;
const open = () => {
  if (!writer) throw new Error('No work is open.');
  return writer;
};

const device = {
  /**
   * Opens a new work, from nothing or from another device's whole state, and starts its relay
   * session on `channel`; answers the whole state.
   */
  async open(channel: Channel, relay: string, state: string | null): Promise<string> {
    const journal = await openJournal(crypto.randomUUID());
    writer = await Writer.open(journal, (doc) => {
      if (state) Y.applyUpdate(doc, decodeBase64Url(state, 33_554_432), 'sync');
      else initializeWork(doc, 'Œuvre partagée', 'Chapitre I', 'Première scène');
    });
    session = await SyncSession.start(writer, channel, relay, { pollMs: 300 });
    return encodeBase64Url(Y.encodeStateAsUpdate(writer.doc));
  },
  type(text: string): void {
    const scene = open().work.scenes[0];
    scene.text.insert(scene.text.length, text);
  },
  /** The state vector and whether every change is saved, to tell when two devices converged. */
  status: () => ({ vector: encodeBase64Url(Y.encodeStateVector(open().doc)), saved: open().state === 'saved', sync: session?.state ?? 'none' }),
  async contribute(kind: 'contribution' | 'comment', name: string, body: string, quote?: string): Promise<string> {
    const w = open();
    const scene = w.work.scenes[0];
    const passage = quote ? w.passage(scene.id, scene.text.toString().indexOf(quote), scene.text.toString().indexOf(quote) + quote.length) : undefined;
    return w.contribute(scene.id, kind, name, body, passage);
  },
  opinion: (kind: 'approve' | 'changes-needed', name: string, body: string) => open().reviewPublication(kind, name, body),
  async listed() {
    const list = await open().contributions();
    return {
      invalid: list.invalid,
      entries: list.entries.map((e) => ({ name: e.entry.name, body: e.entry.body, own: e.own, current: e.current, passage: e.passage ?? null })),
    };
  },
  async reviewed() {
    const review = await open().publicationReview();
    return { invalid: review.invalid, reviewers: review.reviewers.map((r) => ({ status: r.status, own: r.own, names: r.tips.map((t) => t.name) })) };
  },
  ownKey: () => open().existingIdentity(),
  /**
   * A tampering member of the room: the first contribution rewritten with another body under the
   * same signature, by a client of its own, merged here and so sent on to the others.
   */
  forge(): void {
    const w = open();
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(w.doc));
    const map = contributionsMap(copy);
    const [id, value] = [...map.entries()][0];
    const before = Y.encodeStateVector(copy);
    map.set(id, { ...(value as object), body: 'Texte remplacé en chemin.' });
    Y.applyUpdate(w.doc, Y.encodeStateAsUpdate(copy, before));
  },
  close(): void {
    session?.close();
    writer?.close();
  },
};

Object.assign(globalThis, { device });
