// Contributions as a Writer signs, stores and lists them, on a journal kept in memory.
import * as Y from 'yjs';
import { contributionsMap, readWorkView, setSceneTrashed } from '../model';
import { rejection } from '../testing';
import { recordsJournal, whenSaved, writerWith, type RecordsJournal } from '../writer/testing';
import type { Writer } from '../writer';
import { contributionSignedBytes, type Contribution } from './contribution';
import { sceneHash } from './hashes';
import { listContributions } from './list-contributions';
import { VerifyCache } from './verify-cache';

let journal: RecordsJournal;
let writer: Writer;
beforeEach(async () => {
  journal = recordsJournal();
  writer = await writerWith([['Chapitre I', ['Arrivée', 'Départ']]], journal);
  writer.work.scenes[0].text.insert(0, 'Le phare s’allume à la nuit tombée.');
  await whenSaved(writer);
});
afterEach(() => writer.close());

const scene = (i = 0) => writer.work.scenes[i];
const stored = (id: string) => contributionsMap(writer.doc).get(id) as Record<string, unknown>;

describe('signing contributions', () => {
  test('a contribution signs the documented fields and lists as own, current and verified', async () => {
    expect(await writer.existingIdentity()).toBe('');
    const id = await writer.contribute(scene().id, 'contribution', '  Ana ', ' Belle ouverture. ');
    const own = await writer.existingIdentity();
    expect(own).toMatch(/^B[A-Za-z0-9_-]{86}$/);
    const entry = stored(id) as unknown as Contribution;
    expect(Object.keys(entry)).toEqual(['version', 'id', 'workId', 'sceneId', 'sceneTitle', 'name', 'kind', 'body', 'createdAt', 'sceneHash', 'publicKey', 'signature']);
    expect(entry).toMatchObject({ version: 1, name: 'Ana', body: 'Belle ouverture.', kind: 'contribution', sceneTitle: 'Arrivée', sceneHash: await sceneHash(scene()) });
    expect(new TextDecoder().decode(contributionSignedBytes(entry))).toBe(
      JSON.stringify(['MIRL/contribution/v1', 1, id, entry.workId, entry.sceneId, 'Arrivée', 'Ana', 'contribution', 'Belle ouverture.', entry.createdAt, entry.sceneHash, own]),
    );
    const list = await writer.contributions();
    expect(list.invalid).toBe(0);
    expect(list.entries).toHaveLength(1);
    expect(list.entries[0]).toMatchObject({ own: true, current: true });
    expect(list.entries[0].fingerprint).toMatch(/^[0-9a-f]{64}$/);
    expect(journal.updates.length).toBeGreaterThan(1);
  });

  test('editing the scene makes it changed since; undoing the edit exactly makes it unchanged again', async () => {
    await writer.contribute(scene().id, 'ready', 'Ana', '');
    const text = scene().text;
    text.insert(3, 'x');
    expect((await writer.contributions()).entries[0].current).toBe(false);
    text.delete(3, 1);
    expect((await writer.contributions()).entries[0].current).toBe(true);
  });

  test('entries altered after signing, moved, of another work or about an unknown scene are counted and left out', async () => {
    const id = await writer.contribute(scene().id, 'comment', 'Ana', 'Trop long.');
    const good = stored(id);
    const map = contributionsMap(writer.doc);
    const variants: [string, Record<string, unknown>][] = [
      [id, { ...good, body: 'Trop long!' }],
      [crypto.randomUUID(), good],
      [id, { ...good, workId: crypto.randomUUID() }],
      [id, { ...good, sceneId: crypto.randomUUID() }],
      [id, { ...good, signature: (good.signature as string).slice(0, -2) + ((good.signature as string).endsWith('AA') ? 'BA' : 'AA') }],
      [id, { ...good, extra: 1 }],
      [id, { ...good, createdAt: (good.createdAt as number) + 1 }],
    ];
    for (const [key, value] of variants) {
      writer.doc.transact(() => {
        map.clear();
        map.set(key, value);
      });
      expect(await writer.contributions()).toEqual({ entries: [], invalid: 1 });
    }
    writer.doc.transact(() => map.set(id, good));
    expect((await writer.contributions()).entries).toHaveLength(1);
  });

  test('retrying after a failed save reuses the stored entry; a changed message makes a new one', async () => {
    journal.failAppends = true;
    const first = await rejection(writer.contribute(scene().id, 'comment', 'Ana', 'À revoir.'));
    expect(first).toBe('disk full');
    expect(contributionsMap(writer.doc).size).toBe(1);
    journal.failAppends = false;
    const [id] = [...contributionsMap(writer.doc).keys()];
    expect(await writer.contribute(scene().id, 'comment', ' Ana', 'À revoir. ')).toBe(id);
    expect(contributionsMap(writer.doc).size).toBe(1);
    expect(await writer.contribute(scene().id, 'comment', 'Ana', 'À revoir, vraiment.')).not.toBe(id);
    expect(contributionsMap(writer.doc).size).toBe(2);
  });

  test('refusals: trashed scene, blank name, missing message, no signing pair', async () => {
    expect(await rejection(writer.contribute(scene().id, 'comment', 'Ana', '   '))).toBe('MIRL_INVALID_CONTRIBUTION');
    expect(await rejection(writer.contribute(scene().id, 'contribution', ' ', 'x'))).toBe('MIRL_INVALID_CONTRIBUTION');
    expect(await rejection(writer.contribute(scene().id, 'contribution', 'A'.repeat(49), 'x'))).toBe('MIRL_INVALID_CONTRIBUTION');
    setSceneTrashed(writer.doc, scene(1).id, true);
    expect(await rejection(writer.contribute(writer.work.scenes[1].id, 'contribution', 'Ana', ''))).toBe('MIRL_CONTRIBUTION_UNAVAILABLE');
    const unsigned = await writerWith([['Chapitre', ['Scène']]]);
    expect(await rejection(unsigned.contribute(unsigned.work.scenes[0].id, 'contribution', 'Ana', ''))).toBe('MIRL_CONTRIBUTION_UNAVAILABLE');
    unsigned.close();
  });

  test('a 501st contribution is refused; a map holding 501 after a merge makes the list unavailable', async () => {
    const id = await writer.contribute(scene().id, 'contribution', 'Ana', '');
    const map = contributionsMap(writer.doc);
    const value = stored(id);
    writer.doc.transact(() => {
      for (let i = 1; i < 500; i++) map.set(`filler-${i}`, value);
    });
    expect(await rejection(writer.contribute(scene().id, 'contribution', 'Ana', 'encore'))).toBe('MIRL_CONTRIBUTION_LIMIT');
    expect((await writer.contributions()).invalid).toBe(499);
    writer.doc.transact(() => map.set('filler-500', value));
    expect(await rejection(writer.contributions())).toBe('MIRL_CONTRIBUTION_LIMIT');
  });

  test('a listing refuses a work that moved while it ran, and closing the Writer cancels it', async () => {
    await writer.contribute(scene().id, 'contribution', 'Ana', '');
    const moving = writer.contributions();
    scene().text.insert(0, '!');
    expect(await rejection(moving)).toBe('MIRL_CHANGED_DURING_CONTRIBUTION');
    const cancelled = writer.contributions();
    writer.close();
    expect(await rejection(cancelled)).toMatch(/abort/i);
  });

  test('entries travel with the document: another copy lists them as verified, none as its own', async () => {
    await writer.contribute(scene().id, 'contribution', 'Ana', 'Bravo.');
    const copy = new Y.Doc();
    Y.applyUpdate(copy, Y.encodeStateAsUpdate(writer.doc));
    const list = await listContributions(copy, '', new VerifyCache(500));
    expect(list.entries.map((e) => [e.entry.body, e.own, e.current])).toEqual([['Bravo.', false, true]]);
    expect(readWorkView(copy).scenes).toHaveLength(2);
  });
});

describe('passage comments', () => {
  const quote = 'allume';
  const span = () => {
    const from = scene().text.toString().indexOf(quote);
    return [from, from + quote.length] as const;
  };

  test('a passage stays unchanged while text is inserted before it, changes when a character inside does, and is lost when deleted', async () => {
    const [from, to] = span();
    const id = await writer.contribute(scene().id, 'comment', 'Ana', 'Verbe faible.', writer.passage(scene().id, from, to));
    expect(stored(id)).toMatchObject({ version: 2, kind: 'comment', passage: { quote } });
    const text = scene().text;
    text.insert(0, 'Au loin, ');
    let entry = (await writer.contributions()).entries[0];
    expect(entry.passage).toEqual({ from: from + 9, to: to + 9, current: true });
    text.insert(from + 9 + quote.length, ' vite');
    expect((await writer.contributions()).entries[0].passage).toEqual({ from: from + 9, to: to + 9, current: true });
    text.delete(from + 9 + 1, 1);
    text.insert(from + 9 + 1, 'L');
    entry = (await writer.contributions()).entries[0];
    expect(entry.passage).toMatchObject({ current: false });
    text.delete(from + 9, quote.length);
    expect((await writer.contributions()).entries[0].passage).toBeNull();
  });

  test('a trashed scene resolves no passage', async () => {
    const [from, to] = span();
    await writer.contribute(scene().id, 'comment', 'Ana', 'Note.', writer.passage(scene().id, from, to));
    setSceneTrashed(writer.doc, scene().id, true);
    expect((await writer.contributions()).entries[0].passage).toBeNull();
  });

  test.each([
    ['an empty selection', 3, 3],
    ['a reversed selection', 5, 2],
    ['a selection past the end', 2100, 2105],
    ['a fractional offset', 0.5, 4],
    ['more than 2000 units', 0, 2001],
    ['a start inside a surrogate pair', 1, 3],
    ['an end inside a surrogate pair', 0, 1],
    ['only spaces', 3, 4],
  ])('%s is no passage', async (_name, from, to) => {
    const text = scene().text;
    text.delete(0, text.length);
    text.insert(0, '😀é ' + 'x'.repeat(2100));
    expect(() => writer.passage(scene().id, from as number, to as number)).toThrow('MIRL_INVALID_PASSAGE');
  });

  test('a passage whose text changed before sharing, or on a kind other than comment, is refused', async () => {
    const [from, to] = span();
    const passage = writer.passage(scene().id, from, to);
    expect(await rejection(writer.contribute(scene().id, 'ready', 'Ana', '', passage))).toBe('MIRL_CHANGED_PASSAGE');
    scene().text.insert(from + 1, 'z');
    expect(await rejection(writer.contribute(scene().id, 'comment', 'Ana', 'x', passage))).toBe('MIRL_CHANGED_PASSAGE');
    expect(contributionsMap(writer.doc).size).toBe(0);
  });

  test('a relative position naming a top-level type resolves nothing and creates nothing', async () => {
    const [from, to] = span();
    const id = await writer.contribute(scene().id, 'comment', 'Ana', 'x', writer.passage(scene().id, from, to));
    const before = [...writer.doc.share.keys()].sort();
    const forged = Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(writer.doc.getText('forged-root'), 0, 0));
    writer.doc.share.delete('forged-root');
    const { resolvePassage } = await import('./passage');
    const passage = (stored(id) as unknown as Contribution).passage!;
    expect(resolvePassage({ ...passage, start: Buffer.from(forged).toString('base64url') }, scene().text, writer.doc)).toBeNull();
    expect([...writer.doc.share.keys()].sort()).toEqual(before);
  });
});
