// Page side of the two-device records test: a real Writer on a real work database, whose updates
// the test carries to the other page as a relay would, and what each page lists of the signed entries.
import { Y } from '../../../web/testing/yjs';
import { contributionsMap, initializeWork } from '../../../web/model';
import { openJournal } from '../../../web/storage';
import { Writer } from '../../../web/writer';

const fromBase64 = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const toBase64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));

let writer: Writer | null = null;
const open = () => {
  if (!writer) throw new Error('No work is open.');
  return writer;
};

const device = {
  /** Opens a new work, from nothing or from another device's whole state. */
  async open(state?: string): Promise<string> {
    const journal = await openJournal(crypto.randomUUID());
    writer = await Writer.open(journal, (doc) => {
      if (state) Y.applyUpdate(doc, fromBase64(state), 'sync');
      else initializeWork(doc, 'Œuvre partagée', 'Chapitre I', 'Première scène');
    });
    return writer.work.scenes[0].id;
  },
  type(text: string): void {
    const scene = open().work.scenes[0];
    scene.text.insert(scene.text.length, text);
  },
  stateVector: () => toBase64(Y.encodeStateVector(open().doc)),
  /** Everything the other device lacks, given its state vector (everything for none). */
  changesFor: (vector: string) => toBase64(vector ? Y.encodeStateAsUpdate(open().doc, fromBase64(vector)) : Y.encodeStateAsUpdate(open().doc)),
  async receive(update: string): Promise<void> {
    Y.applyUpdate(open().doc, fromBase64(update), 'sync');
    await open().flush();
  },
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
  /** What a tampering peer would send: the first contribution with another body, under the same signature. */
  forged(): string {
    const w = open();
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(w.doc));
    const map = contributionsMap(copy);
    const [id, value] = [...map.entries()][0];
    const before = Y.encodeStateVector(copy);
    map.set(id, { ...(value as object), body: 'Texte remplacé en chemin.' });
    return toBase64(Y.encodeStateAsUpdate(copy, before));
  },
};

Object.assign(globalThis, { device });
