// Publication opinions as a Writer signs them, and the review of who stands where.
import * as Y from 'yjs';
import { createReference, publicationMap, setSceneTrashed, workIdentity } from '../model';
import { rejection } from '../testing';
import { recordsJournal, whenSaved, writerWith } from '../writer/testing';
import type { Writer } from '../writer';
import { encodePublicKey, signBytes } from './keys';
import { publicationSignedBytes, publicationValue, type PublicationEntry, type PublicationKind } from './publication';
import { presentWorkHash, reviewPublication } from './review';
import { VerifyCache } from './verify-cache';

let writer: Writer;
beforeEach(async () => {
  writer = await writerWith([['Chapitre I', ['Arrivée', 'Départ']]], recordsJournal());
  writer.work.scenes[0].text.insert(0, 'La mer monte.');
  await whenSaved(writer);
});
afterEach(() => writer.close());

const review = () => writer.publicationReview();
const own = async () => (await review()).reviewers.find((r) => r.own)!;

/** An opinion signed outside the Writer by `pair`, stored under its id. */
async function storeSigned(pair: CryptoKeyPair, kind: PublicationKind, parents: string[], workHash?: string, body = 'Avis.'): Promise<PublicationEntry> {
  const unsigned = {
    version: 1 as const,
    id: crypto.randomUUID(),
    workId: workIdentity(writer.doc),
    kind,
    workHash: workHash ?? (await presentWorkHash(writer.doc)),
    name: 'Bea',
    body,
    createdAt: 1,
    publicKey: await encodePublicKey(pair.publicKey),
    parents,
  };
  const entry = { ...unsigned, signature: await signBytes(pair.privateKey, publicationSignedBytes(unsigned)) };
  publicationMap(writer.doc).set(entry.id, publicationValue(entry));
  return entry;
}
const newPair = () => crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign', 'verify']) as Promise<CryptoKeyPair>;

describe('publication opinions', () => {
  test('a second opinion supersedes the first: one tip, the second’s status; removing the first leaves the signer incomplete', async () => {
    const first = await writer.reviewPublication('approve', 'Ana', '');
    expect(await own()).toMatchObject({ status: 'approve', own: true });
    const second = await writer.reviewPublication('changes-needed', 'Ana', 'Le chapitre II traîne.');
    expect((publicationMap(writer.doc).get(second) as PublicationEntry).parents).toEqual([first]);
    const mine = await own();
    expect(mine.status).toBe('changes-needed');
    expect(mine.tips.map((t) => t.id)).toEqual([second]);

    publicationMap(writer.doc).delete(first);
    expect((await own()).status).toBe('incomplete');
    expect(await rejection(writer.reviewPublication('approve', 'Ana', ''))).toBe('MIRL_PUBLICATION_INCOMPLETE');
  });

  test('approving, then changing one word of an active scene, makes the opinion outdated; trashing a scene moves the hash too', async () => {
    await writer.reviewPublication('approve', 'Ana', '');
    const text = writer.work.scenes[0].text;
    text.delete(3, 3);
    text.insert(3, 'lac');
    expect((await own()).status).toBe('outdated');
    text.delete(3, 3);
    text.insert(3, 'mer');
    expect((await own()).status).toBe('approve');
    const before = await presentWorkHash(writer.doc);
    setSceneTrashed(writer.doc, writer.work.scenes[1].id, true);
    expect(await presentWorkHash(writer.doc)).not.toBe(before);
  });

  test('cards, trashed scenes and the opinions themselves do not move the work hash', async () => {
    setSceneTrashed(writer.doc, writer.work.scenes[1].id, true);
    const before = await presentWorkHash(writer.doc);
    createReference(writer.doc, 'character', 'Ana');
    writer.work.scenes[1].text.insert(0, 'brouillon');
    await writer.reviewPublication('approve', 'Ana', '');
    expect(await presentWorkHash(writer.doc)).toBe(before);
  });

  test('a signer with two unrelated opinions has diverged; a cycle of parents is incomplete; other signers stand apart', async () => {
    const bea = await newPair();
    await storeSigned(bea, 'approve', []);
    await storeSigned(bea, 'changes-needed', []);
    const cyclic = await newPair();
    const a = crypto.randomUUID();
    const b = crypto.randomUUID();
    // Two opinions naming each other: ids are chosen first, then signed.
    for (const [id, parent] of [[a, b], [b, a]]) {
      const unsigned = { version: 1 as const, id, workId: workIdentity(writer.doc), kind: 'approve' as const, workHash: await presentWorkHash(writer.doc), name: 'Cy', body: '', createdAt: 1, publicKey: await encodePublicKey(cyclic.publicKey), parents: [parent] };
      publicationMap(writer.doc).set(id, publicationValue({ ...unsigned, signature: await signBytes(cyclic.privateKey, publicationSignedBytes(unsigned)) }));
    }
    await writer.reviewPublication('approve', 'Ana', '');
    const result = await review();
    const byKey = new Map(result.reviewers.map((r) => [r.publicKey, r]));
    expect(byKey.get(await encodePublicKey(bea.publicKey))?.status).toBe('diverged');
    expect(byKey.get(await encodePublicKey(cyclic.publicKey))).toMatchObject({ status: 'incomplete', tips: [] });
    expect((await own()).status).toBe('approve');
    expect(result.reviewers.map((r) => r.publicKey)).toEqual([...result.reviewers.map((r) => r.publicKey)].sort());
    expect(result.entries.size).toBe(5);
  });

  test('a parent signed by another key does not complete an opinion', async () => {
    const first = await writer.reviewPublication('approve', 'Ana', '');
    const bea = await newPair();
    await storeSigned(bea, 'approve', [first]);
    const reviewers = (await review()).reviewers;
    expect(reviewers.find((r) => !r.own)?.status).toBe('incomplete');
  });

  test('an opinion altered after signing is counted as unverifiable and left out', async () => {
    const id = await writer.reviewPublication('changes-needed', 'Ana', 'Revoir la fin.');
    const map = publicationMap(writer.doc);
    map.set(id, { ...(map.get(id) as object), body: 'Revoir le début.' });
    const result = await review();
    expect(result.invalid).toBe(1);
    expect(result.entries.size).toBe(0);
  });

  test('a retry after a failed save reuses the stored opinion; 251 opinions make the review unavailable', async () => {
    const journal = writer.journal as ReturnType<typeof recordsJournal>;
    journal.failAppends = true;
    expect(await rejection(writer.reviewPublication('approve', 'Ana', ''))).toBe('disk full');
    journal.failAppends = false;
    const [id] = [...publicationMap(writer.doc).keys()];
    expect(await writer.reviewPublication('approve', ' Ana ', '')).toBe(id);
    expect(publicationMap(writer.doc).size).toBe(1);
    const value = publicationMap(writer.doc).get(id);
    writer.doc.transact(() => {
      for (let i = 1; i < 250; i++) publicationMap(writer.doc).set(`filler-${i}`, value);
    });
    expect(await rejection(writer.reviewPublication('approve', 'Ana', 'x'))).toBe('MIRL_PUBLICATION_LIMIT');
    publicationMap(writer.doc).set('filler-250', value);
    expect(await rejection(review())).toBe('MIRL_PUBLICATION_LIMIT');
  });

  test('a version reading carries the opinions and contributions of that moment', async () => {
    await writer.reviewPublication('approve', 'Ana', '');
    await writer.contribute(writer.work.scenes[0].id, 'ready', 'Ana', '');
    const version = await writer.checkpoint('manual');
    await writer.reviewPublication('changes-needed', 'Ana', 'Non.');
    const reading = await writer.versionReading(version.id);
    expect(reading.publication?.reviewers.map((r) => [r.status, r.own])).toEqual([['approve', true]]);
    expect(reading.contributions?.entries).toHaveLength(1);
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(writer.doc));
    expect((await reviewPublication(copy, '', new VerifyCache(250))).reviewers[0]).toMatchObject({ status: 'changes-needed', own: false });
  });
});
