import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { readWorkView, SceneKey, toMarkdown, WorkKey, workMap } from '../model';
import { newWork, rawWork, uuid } from '../model/fixtures';
import { prng } from '../testing';
import { encodeBase64Url } from './base64url';
import { createChannel, type Channel } from './channel';
import { openChannelCipher, type ChannelCipher } from './envelope';
import type { AckMessage, HelloMessage, SyncMessage } from './messages';
import { splitUpdate } from './parts';
import { receiveWork, type ReceivedWork } from './receive';
import { SyncSession } from './session';
import { documentDigest } from './snapshot';
import { eventually, fakeSockets, ManualClock, memoryWriter, nodeSocket, realTurns, RelayStandIn, typeInto, type FakeSocket } from './test-helpers';

const holder = '9f0e1d2c-3b4a-4596-8877-665544332211';
const second = '8e0f1d2c-3b4a-4596-8877-665544332212';
const transferId = '3ea14fcd-6274-4051-8d9e-8fb0a1928d7e';
const relay = 'ws://127.0.0.1:9/relay';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

/** A join on a fake socket and a manual clock, its hello read back once sent. */
async function joining(options: { peerTimeout?: number; signal?: AbortSignal } = {}) {
  const channel: Channel = createChannel();
  const clock = new ManualClock();
  const sockets = fakeSockets();
  const cipher = await openChannelCipher(channel);
  const result = receiveWork(channel, relay, options.peerTimeout, { socket: sockets.factory, clock, signal: options.signal });
  // Observed before any test awaits it, so that an early failure is not reported as unhandled.
  const outcome: Promise<ReceivedWork | Error> = result.catch((error: Error) => error);
  await eventually(() => sockets.sockets.length === 1, 5000, 'the socket');
  const socket = sockets.last();
  socket.open();
  const [hello] = (await socket.messages(cipher)) as HelloMessage[];
  socket.sent.length = 0;
  return { socket, clock, cipher, hello, outcome, channel };
}

/** What the join sent, opened. */
const sent = (socket: FakeSocket, cipher: ChannelCipher) => socket.messages(cipher) as Promise<SyncMessage[]>;

/** A work of about `bytes` bytes as one update: one scene of text that does not compress. */
function workOf(bytes: number): Uint8Array {
  const doc = newWork('Le long voyage');
  const random = prng(7);
  let text = '';
  while (text.length < bytes) text += String.fromCharCode(0x61 + Math.floor(random() * 26));
  typeIntoDoc(doc, text);
  return Y.encodeStateAsUpdate(doc);
}

function typeIntoDoc(doc: Y.Doc, text: string): void {
  const scene = (workMap(doc).get(WorkKey.scenes) as Y.Array<Y.Map<unknown>>).get(0);
  (scene.get(SceneKey.text) as Y.Text).insert(0, text);
}

function offer(hello: HelloMessage, size: number, sender = holder, transfer = transferId): AckMessage {
  return { type: 'ack', sender, target: hello.sender, request: hello.request, digest: hello.digest, pairing: 'offer', transfer, size, credit: 0 };
}

// Splitting a work of megabytes is costly: each update is split once.
const splits = new WeakMap<Uint8Array, { update: string }[]>();

function part(hello: HelloMessage, update: Uint8Array, index: number, sender = holder, transfer = transferId): SyncMessage {
  let parts = splits.get(update);
  if (!parts) splits.set(update, (parts = [...splitUpdate(update)]));
  const payload = parts[index].update;
  return { type: 'update-part', sender, target: hello.sender, request: hello.request, transfer, index, size: update.length, update: payload };
}

describe('receiveWork, flow control', () => {
  const update = workOf(19 * 131_072 + 60_000);
  const count = Math.ceil(update.length / 131_072);
  const windows = [
    [0, 8],
    [8, 16],
    [16, 20],
  ];
  it.each([
    ['in order', (ids: number[]) => ids],
    ['backwards within each window', (ids: number[]) => ids.reverse()],
  ])('grants 8, then 16 after the eighth part, then 20 after the sixteenth, parts %s', async (_name, order) => {
    expect(count).toBe(20);
    const { socket, cipher, hello, outcome } = await joining();
    await socket.deliverMessage(cipher, offer(hello, update.length));
    await eventually(() => socket.sent.length === 1, 5000, 'the acceptance');
    const grants: (AckMessage | undefined)[] = [];
    for (const [from, to] of windows) {
      const [last] = (await sent(socket, cipher)).slice(-1) as AckMessage[];
      grants.push(last);
      socket.sent.length = 0;
      const ids = order(Array.from({ length: to - from }, (_, i) => from + i));
      for (const index of ids) await socket.deliverMessage(cipher, part(hello, update, index));
      if (to < count) await eventually(() => socket.sent.length === 1, 5000, `the credit after part ${to}`);
    }
    expect(grants.map((g) => [g?.pairing, g?.credit, g?.target, g?.transfer, g?.size, g?.digest])).toEqual([
      ['accept', 8, holder, transferId, update.length, hello.digest],
      ['credit', 16, holder, transferId, update.length, hello.digest],
      ['credit', 20, holder, transferId, update.length, hello.digest],
    ]);
    const received = await outcome;
    expect(received).not.toBeInstanceOf(Error);
    const doc = new Y.Doc();
    Y.applyUpdate(doc, Uint8Array.from(Buffer.from((received as ReceivedWork).bootstrap, 'base64url')));
    const expected = new Y.Doc();
    Y.applyUpdate(expected, update);
    expect(toMarkdown(readWorkView(doc))).toBe(toMarkdown(readWorkView(expected)));
    expect(await documentDigest(doc)).toBe(await documentDigest(expected));
    expect((received as ReceivedWork).title).toBe('Le long voyage');
    // Nothing is sent after success and the socket is closed.
    expect(socket.readyState).toBe(3);
    // Sealing and opening 2.5 MiB takes a while on a busy machine.
  }, 30_000);

  it('fails the join with MIRL_PAIRING_CREDIT_LIMIT on a part beyond the credit', async () => {
    const { socket, cipher, hello, outcome } = await joining();
    await socket.deliverMessage(cipher, offer(hello, update.length));
    await eventually(() => socket.sent.length === 1);
    await socket.deliverMessage(cipher, part(hello, update, 8));
    expect(((await outcome) as Error).message).toBe('MIRL_PAIRING_CREDIT_LIMIT');
    expect(socket.readyState).toBe(3);
  });

  it('accepts the first offer only and ignores the parts of the other sender', async () => {
    const small = workOf(300_000);
    const { socket, cipher, hello, outcome } = await joining();
    await socket.deliverMessage(cipher, offer(hello, small.length));
    await socket.deliverMessage(cipher, offer(hello, small.length, second, uuid(5)));
    await eventually(() => socket.sent.length === 1);
    await new Promise((resolve) => setTimeout(resolve, 20));
    const grants = (await sent(socket, cipher)) as AckMessage[];
    expect(grants.map((g) => [g.pairing, g.target])).toEqual([['accept', holder]]);
    // A second sender's parts (even unasked) and a part of another transfer are ignored.
    await socket.deliverMessage(cipher, part(hello, small, 0, second, uuid(5)));
    await socket.deliverMessage(cipher, part(hello, small, 1, holder, uuid(6)));
    for (let i = 0; i < 3; i++) await socket.deliverMessage(cipher, part(hello, small, i));
    expect(await outcome).toMatchObject({ title: 'Le long voyage' });
  });

  it('takes parts sent without an offer, without credit', async () => {
    const { socket, cipher, hello, outcome } = await joining();
    for (let i = 0; i < 20; i++) await socket.deliverMessage(cipher, part(hello, update, i));
    expect(await outcome).toMatchObject({ title: 'Le long voyage' });
    expect(socket.sent).toHaveLength(0);
  }, 30_000);

  it('refuses a whole update of another size than the offer with MIRL_INVALID_SYNC_MESSAGE', async () => {
    const small = Y.encodeStateAsUpdate(newWork());
    const { socket, cipher, hello, outcome } = await joining();
    await socket.deliverMessage(cipher, offer(hello, small.length + 1));
    await eventually(() => socket.sent.length === 1);
    await socket.deliverMessage(cipher, { type: 'update', sender: holder, target: hello.sender, request: hello.request, update: encodeBase64Url(small) });
    expect(((await outcome) as Error).message).toBe('MIRL_INVALID_SYNC_MESSAGE');
  });
});

describe('receiveWork, time and failures', () => {
  const small = Y.encodeStateAsUpdate(newWork('Court'));
  const update = workOf(3 * 131_072);

  it('fails with MIRL_PAIRING_PEER_UNAVAILABLE when nobody offers within 15 s', async () => {
    const { clock, socket, outcome } = await joining();
    await clock.advance(14_999);
    expect(socket.readyState).toBe(1);
    await clock.advance(1);
    expect(((await outcome) as Error).message).toBe('MIRL_PAIRING_PEER_UNAVAILABLE');
    expect(socket.readyState).toBe(3);
  });

  it('waits 15 s again after every progress, and never past 180 s in all', async () => {
    const big = workOf(12 * 131_072);
    /** Delivers a window of parts and waits for the credit that shows they were taken. */
    const window = async (j: Awaited<ReturnType<typeof joining>>, from: number) => {
      j.socket.sent.length = 0;
      for (let i = from; i < from + 8; i++) await j.socket.deliverMessage(j.cipher, part(j.hello, big, i));
      await eventually(() => j.socket.sent.length === 1, 5000, 'the credit');
    };
    const quick = await joining();
    await quick.clock.advance(10_000);
    await quick.socket.deliverMessage(quick.cipher, offer(quick.hello, big.length));
    await eventually(() => quick.socket.sent.length === 1);
    await quick.clock.advance(14_000);
    await window(quick, 0);
    await quick.clock.advance(14_999);
    expect(quick.socket.readyState).toBe(1);
    await quick.clock.advance(1);
    expect(((await quick.outcome) as Error).message).toBe('MIRL_PAIRING_PEER_UNAVAILABLE');

    // With a peer timeout of 100 s, progress at 90 s leaves only the 90 s to the deadline.
    const slow = await joining({ peerTimeout: 100_000 });
    await slow.socket.deliverMessage(slow.cipher, offer(slow.hello, big.length));
    await eventually(() => slow.socket.sent.length === 1);
    await slow.clock.advance(90_000);
    await window(slow, 0);
    await slow.clock.advance(89_999);
    expect(slow.socket.readyState).toBe(1);
    await slow.clock.advance(1);
    expect(((await slow.outcome) as Error).message).toBe('MIRL_PAIRING_PEER_UNAVAILABLE');
  });

  it('ends with an abort error "Pairing cancelled", at once or while it waits', async () => {
    const controller = new AbortController();
    const { socket, outcome } = await joining({ signal: controller.signal });
    controller.abort();
    const error = (await outcome) as DOMException;
    expect([error.name, error.message]).toEqual(['AbortError', 'Pairing cancelled']);
    expect(socket.readyState).toBe(3);

    const sockets = fakeSockets();
    await expect(receiveWork(createChannel(), relay, 15_000, { signal: AbortSignal.abort(), socket: sockets.factory })).rejects.toThrow('Pairing cancelled');
    expect(sockets.sockets).toHaveLength(0);
  });

  it.each([
    ['the socket closes', (s: FakeSocket) => s.close(), 'MIRL_PAIRING_RELAY_UNAVAILABLE'],
    ['the socket fails', (s: FakeSocket) => s.onerror?.({}), 'MIRL_PAIRING_RELAY_UNAVAILABLE'],
    ['a text frame arrives', (s: FakeSocket) => s.deliver('bonjour'), 'MIRL_PAIRING_QUEUE_LIMIT'],
    ['129 frames wait', (s: FakeSocket) => {
      for (let i = 0; i < 129; i++) s.deliver(new ArrayBuffer(64));
    }, 'MIRL_PAIRING_QUEUE_LIMIT'],
    ['frames of more than 4 MiB wait', (s: FakeSocket) => {
      for (let i = 0; i < 3; i++) s.deliver(new ArrayBuffer(1_500_000));
    }, 'MIRL_PAIRING_QUEUE_LIMIT'],
    ['a frame does not open', (s: FakeSocket) => s.deliver(new Uint8Array(64).fill(2).buffer), 'MIRL_INVALID_SYNC_ENVELOPE'],
  ])('fails when %s', async (_name, act, code) => {
    const { socket, outcome } = await joining();
    act(socket);
    expect(((await outcome) as Error).message).toBe(code);
    expect(socket.readyState).toBe(3);
  });

  it.each([
    ['without a scene', () => rawWork([], []), 'MIRL_INVALID_REMOTE_WORK'],
    ['with a blank title', () => rawWork(['Chapitre I'], [{ id: uuid(1), chapter: 'Chapitre I' }], { title: '   ' }), 'MIRL_INVALID_REMOTE_WORK'],
    ['that does not read as a work', () => {
      const doc = new Y.Doc();
      doc.getMap('work').set('version', 2);
      return doc;
    }, 'MIRL_INVALID_REMOTE_WORK'],
    ['above 10000 scenes', () => rawWork(['Chapitre I'], Array.from({ length: 10_001 }, (_, i) => ({ id: uuid(i + 1), chapter: 'Chapitre I' }))), 'MIRL_WORK_CAPACITY'],
    ['above 2000 chapters', () => rawWork(Array.from({ length: 2001 }, (_, i) => `Chapitre ${i + 1}`), [{ id: uuid(1), chapter: 'Chapitre 1' }]), 'MIRL_WORK_CAPACITY'],
  ])('refuses a work %s', async (_name, build, code) => {
    const bytes = Y.encodeStateAsUpdate(build());
    const { socket, cipher, hello, outcome } = await joining();
    if (bytes.length <= 131_072) {
      await socket.deliverMessage(cipher, { type: 'update', sender: holder, target: hello.sender, request: hello.request, update: encodeBase64Url(bytes) });
    } else {
      for (let i = 0; i < Math.ceil(bytes.length / 131_072); i++) await socket.deliverMessage(cipher, part(hello, bytes, i));
    }
    expect(((await outcome) as Error).message).toBe(code);
    // Building and reading ten thousand scenes takes a while on a busy machine.
  }, 30_000);

  it('ignores what is not addressed to it', async () => {
    const { socket, cipher, hello, outcome, clock } = await joining();
    const elsewhere = { type: 'update', sender: holder, target: second, request: hello.request, update: encodeBase64Url(small) } as const;
    await socket.deliverMessage(cipher, elsewhere);
    await socket.deliverMessage(cipher, { ...elsewhere, target: hello.sender, request: uuid(9) });
    await socket.deliverMessage(cipher, { ...offer(hello, small.length), digest: encodeBase64Url(new Uint8Array(32)) });
    await socket.deliverMessage(cipher, { type: 'hello', sender: holder, request: uuid(3), vector: hello.vector, digest: hello.digest });
    await socket.deliverMessage(cipher, { type: 'presence', sender: holder, update: encodeBase64Url(new Uint8Array([0])), sentAt: clock.now() });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(socket.sent).toHaveLength(0);
    await socket.deliverMessage(cipher, { ...elsewhere, target: hello.sender });
    expect(await outcome).toMatchObject({ title: 'Court' });
  });
});

describe('receiveWork against real sessions through a relay', () => {
  it('receives the whole work of the device that holds it, once, with two devices online', async () => {
    const relayStandIn = await RelayStandIn.start();
    cleanups.push(() => relayStandIn.stop());
    const channel = createChannel();
    const { writer: first } = await memoryWriter();
    typeInto(first.doc, 'Le phare veille. ');
    await first.flush();
    const { writer: other } = await memoryWriter(Y.encodeStateAsUpdate(first.doc));
    cleanups.push(() => first.close(), () => other.close());
    const sessions = await Promise.all([first, other].map((w) => SyncSession.start(w, channel, relayStandIn.address, { socket: nodeSocket, pollMs: 60_000 })));
    cleanups.push(() => sessions.forEach((s) => s.close()));
    await eventually(() => sessions.every((s) => s.state === 'waiting' || s.state === 'converged'), 10_000, 'both sessions connected');

    // A listener in the room that reads every frame with the key.
    const cipher = await openChannelCipher(channel);
    const heard: SyncMessage[] = [];
    const tap = nodeSocket(`${relayStandIn.address}/${channel.room}`);
    tap.binaryType = 'arraybuffer';
    tap.onmessage = (event) => void cipher.open(new Uint8Array(event.data as ArrayBuffer)).then((m) => heard.push(m));
    await new Promise((resolve) => (tap.onopen = resolve));
    cleanups.push(() => tap.close());

    const received = await receiveWork(channel, relayStandIn.address, 15_000, { socket: nodeSocket });
    const doc = new Y.Doc();
    Y.applyUpdate(doc, Uint8Array.from(Buffer.from(received.bootstrap, 'base64url')));
    expect(toMarkdown(readWorkView(doc))).toBe(toMarkdown(first.work));
    expect(await documentDigest(doc)).toBe(await documentDigest(first.doc));

    const joiner = heard.find((m): m is HelloMessage => m.type === 'hello' && m.purpose === 'pairing')!.sender;
    const sessionIds = new Set(sessions.map((s) => s.sender));
    await eventually(() => heard.filter((m) => m.type === 'ack' && m.pairing === 'offer').length === 2, 5000, 'both offers');
    const offers = heard.filter((m): m is AckMessage => m.type === 'ack' && m.pairing === 'offer');
    expect(new Set(offers.map((o) => o.sender))).toEqual(sessionIds);
    const accepts = heard.filter((m): m is AckMessage => m.type === 'ack' && m.sender === joiner);
    expect(accepts.map((a) => a.pairing)).toEqual(['accept']);
    const deliveries = heard.filter((m) => (m.type === 'update' || m.type === 'update-part') && m.target === joiner);
    expect(deliveries.map((m) => m.sender)).toEqual([accepts[0].target]);
  });
});
