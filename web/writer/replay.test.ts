import * as Y from 'yjs';
import { mergeBounded, replayBatches, replayUpdates } from './replay';

const sized = (...sizes: number[]) => sizes.map((n) => new Uint8Array(n));

test.each<[string, Uint8Array[], number[]]>([
  ['64 small updates form one batch', sized(...Array(64).fill(1)), [64]],
  ['the 65th starts a new batch', sized(...Array(65).fill(1)), [64, 1]],
  ['a batch stops before 256 KiB', sized(200_000, 62_144, 1), [2, 1]],
  ['an oversized update is a batch of its own', sized(1, 300_000, 1), [1, 1, 1]],
  ['nothing to replay', [], []],
])('%s', (_name, updates, expected) => {
  expect(replayBatches(updates).map((b) => b.length)).toEqual(expected);
});

test('replaying many updates from several peers gives the same document as one merged update', async () => {
  const peers = [new Y.Doc(), new Y.Doc(), new Y.Doc()];
  const updates: Uint8Array[] = [];
  peers.forEach((p) => p.on('update', (u: Uint8Array) => updates.push(u)));
  for (let i = 0; i < 600; i++) {
    const peer = peers[i % 3];
    const text = peer.getText('t');
    text.insert(i % 7 === 0 ? 0 : text.length, String.fromCharCode(97 + (i % 26)));
    if (i % 50 === 0) for (const other of peers) Y.applyUpdate(other, Y.encodeStateAsUpdate(peer));
  }
  const replayed = new Y.Doc();
  const origins = new Set<unknown>();
  replayed.on('update', (_u: Uint8Array, origin: unknown) => origins.add(origin));
  await replayUpdates(replayed, updates, 'replay');
  const direct = new Y.Doc();
  Y.applyUpdate(direct, mergeBounded(updates));
  expect(replayed.getText('t').toString()).toBe(direct.getText('t').toString());
  expect(replayed.getText('t').length).toBe(600);
  expect([...origins]).toEqual(['replay']);
});

test('an aborted replay stops between batches', async () => {
  const doc = new Y.Doc();
  const controller = new AbortController();
  controller.abort();
  await expect(replayUpdates(doc, [Y.encodeStateAsUpdate(new Y.Doc())], 'replay', controller.signal)).rejects.toThrow();
});
