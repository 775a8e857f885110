import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { readWorkView, toMarkdown, WorkKey, workMap } from '../model';
import type { Writer } from '../writer';
import { decodeBase64Url, encodeBase64Url } from './base64url';
import { readPresenceUpdate } from './presence-state';
import { createChannel, type Channel } from './channel';
import { openChannelCipher, type ChannelCipher } from './envelope';
import type { HelloMessage, SyncMessage } from './messages';
import { SyncSession } from './session';
import { documentDigest } from './snapshot';
import {
  eventually,
  fakeSockets,
  ManualClock,
  memoryJournal,
  memoryWriter,
  RelayStandIn,
  nodeSocket,
  typeInto,
  realTurns,
  type FakeSocket,
} from './test-helpers';
import { Writer as WriterClass } from '../writer';

const peer = '9f0e1d2c-3b4a-4596-8877-665544332211';
const otherPeer = '8e0f1d2c-3b4a-4596-8877-665544332212';
const request = '7d0e1d2c-3b4a-4596-8877-665544332213';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

async function writerFor(bootstrap?: Uint8Array): Promise<Writer> {
  const { writer } = await memoryWriter(bootstrap);
  cleanups.push(() => writer.close());
  return writer;
}

/** A session on a fake socket and a manual clock, connected, with its first hello sent. */
async function connected(writer: Writer, channel: Channel = createChannel()) {
  const clock = new ManualClock();
  const sockets = fakeSockets();
  const session = await SyncSession.start(writer, channel, 'ws://127.0.0.1:9/relay', { socket: sockets.factory, clock });
  cleanups.push(() => session.close());
  const socket = sockets.last();
  socket.open();
  const cipher = await openChannelCipher(channel);
  await eventually(() => socket.sent.length >= 1, 5000, 'the first hello');
  const [hello] = (await socket.messages(cipher)) as HelloMessage[];
  socket.sent.length = 0;
  return { session, socket, sockets: sockets.sockets, clock, cipher, hello, channel };
}

async function helloOf(doc: Y.Doc, sender = peer): Promise<HelloMessage> {
  return { type: 'hello', sender, request, vector: encodeBase64Url(Y.encodeStateVector(doc)), digest: await documentDigest(doc) };
}

async function sentMessages(socket: FakeSocket, cipher: ChannelCipher): Promise<SyncMessage[]> {
  const messages = await socket.messages(cipher);
  socket.sent.length = 0;
  return messages;
}

function copyOf(doc: Y.Doc): Y.Doc {
  const copy = new Y.Doc();
  Y.applyUpdate(copy, Y.encodeStateAsUpdate(doc));
  return copy;
}

describe('SyncSession start', () => {
  it.each([
    ['ws://relay.example/relay', 'MIRL_INSECURE_RELAY'],
    ['ws://127.0.0.1:9/relay?x', 'MIRL_INSECURE_RELAY'],
    ['wss://user@relay.example/relay', 'MIRL_INSECURE_RELAY'],
    ['https://relay.example/relay', 'MIRL_INSECURE_RELAY'],
  ])('refuses %s before opening anything', async (relay, code) => {
    const writer = await writerFor();
    const { factory, sockets } = fakeSockets();
    await expect(SyncSession.start(writer, createChannel(), relay, { socket: factory })).rejects.toThrow(code);
    await expect(SyncSession.start(writer, { ...createChannel(), version: 2 }, 'wss://relay.example/relay', { socket: factory })).rejects.toThrow(
      'MIRL_INVALID_CHANNEL',
    );
    expect(sockets).toHaveLength(0);
  });

  it('opens the room address and announces its state', async () => {
    const writer = await writerFor();
    const { hello, sockets, channel, session } = await connected(writer);
    expect(sockets[0].address).toBe(`ws://127.0.0.1:9/relay/${channel.room}`);
    expect(session.state).toBe('waiting');
    expect(hello).toMatchObject({ type: 'hello', sender: session.sender, digest: await documentDigest(writer.doc) });
    expect(hello.purpose).toBeUndefined();
  });
});

describe('SyncSession exchanges', () => {
  it('answers a hello of the same state with an ack, and converges on the ack of its own', async () => {
    const writer = await writerFor();
    const { session, socket, cipher, hello } = await connected(writer);
    await socket.deliverMessage(cipher, await helloOf(writer.doc));
    await eventually(() => socket.sent.length === 1);
    const [answer] = await sentMessages(socket, cipher);
    expect(answer).toEqual({ type: 'ack', sender: session.sender, target: peer, request, digest: hello.digest });
    await socket.deliverMessage(cipher, { type: 'ack', sender: peer, target: session.sender, request: hello.request, digest: hello.digest });
    await eventually(() => session.state === 'converged');
    expect(session.lastConvergedAt).not.toBeNull();
  });

  it('ignores its own frames, and acks or updates addressed to another session', async () => {
    const writer = await writerFor();
    const { session, socket, cipher, hello } = await connected(writer);
    const richer = copyOf(writer.doc);
    typeInto(richer, 'Texte venu d’ailleurs');
    const update = encodeBase64Url(Y.encodeStateAsUpdate(richer));
    const ignored: SyncMessage[] = [
      { ...hello },
      { type: 'ack', sender: peer, target: otherPeer, request: hello.request, digest: hello.digest },
      { type: 'update', sender: peer, target: otherPeer, request, update },
      { type: 'update', sender: session.sender, update },
    ];
    const before = Y.encodeStateVector(writer.doc);
    for (const message of ignored) await socket.deliverMessage(cipher, message);
    await session.settle();
    expect(Y.encodeStateVector(writer.doc)).toEqual(before);
    expect(session.state).toBe('waiting');
    expect(socket.sent).toHaveLength(0);
  });

  it('merges an update, saves it, acks it and announces the new state; a repeat changes nothing', async () => {
    const writer = await writerFor();
    const { session, socket, cipher } = await connected(writer);
    const richer = copyOf(writer.doc);
    typeInto(richer, 'Il pleuvait sur la digue.');
    const update = encodeBase64Url(Y.encodeStateAsUpdate(richer, Y.encodeStateVector(writer.doc)));
    await socket.deliverMessage(cipher, { type: 'update', sender: peer, target: session.sender, request, update });
    await eventually(() => socket.sent.length >= 2, 5000, 'ack and hello');
    expect(writer.state).toBe('saved');
    expect(toMarkdown(readWorkView(writer.doc))).toBe(toMarkdown(readWorkView(richer)));
    const digest = await documentDigest(writer.doc);
    const sent = await sentMessages(socket, cipher);
    expect(sent).toContainEqual({ type: 'ack', sender: session.sender, target: peer, request, digest });
    expect(sent.find((m) => m.type === 'hello')).toMatchObject({ digest });

    const revision = writer.changeId;
    const state = session.state;
    await socket.deliverMessage(cipher, { type: 'update', sender: peer, update });
    await session.settle();
    expect(writer.changeId).toBe(revision);
    expect(session.state).toBe(state);
  });

  it('sends a peer what it lacks, in parts above 128 KiB', async () => {
    const writer = await writerFor();
    const poorer = copyOf(writer.doc);
    const { session, socket, cipher } = await connected(writer);
    typeInto(writer.doc, 'x'.repeat(300_000));
    await writer.flush();
    await eventually(() => socket.sent.length >= 1, 5000, 'the new hello');
    socket.sent.length = 0;
    await socket.deliverMessage(cipher, await helloOf(poorer));
    await eventually(async () => (await socket.messages(cipher)).filter((m) => m.type === 'update-part').length === 3, 5000, 'three parts');
    const parts = (await sentMessages(socket, cipher)).filter((m) => m.type === 'update-part');
    expect(parts.map((p) => p.type === 'update-part' && [p.index, p.target, p.request])).toEqual([0, 1, 2].map((i) => [i, peer, request]));
    const { PartCollector } = await import('./parts');
    const collector = new PartCollector();
    let whole: Uint8Array | undefined;
    for (const part of parts) if (part.type === 'update-part') whole = collector.add({ ...part, sender: peer });
    Y.applyUpdate(poorer, whole!);
    expect(toMarkdown(readWorkView(poorer))).toBe(toMarkdown(readWorkView(writer.doc)));
    expect(session.state).not.toBe('failed');
  });
});

describe('SyncSession close', () => {
  it.each([
    ['while presence is shared, it sends the withdrawal and then closes the socket', true],
    ['while presence is not shared, it closes the socket and sends nothing', false],
  ])('%s', async (_, sharing) => {
    const writer = await writerFor();
    const { session, socket, clock, cipher } = await connected(writer);
    if (sharing) {
      session.presence.enable('Lou');
      await clock.advance(200);
      await eventually(() => socket.sent.length === 1, 5000, 'the announcement');
      socket.sent.length = 0;
    }
    session.close();
    await eventually(() => socket.readyState === 3, 5000, 'the socket closed');
    const sent = await sentMessages(socket, cipher);
    if (!sharing) {
      expect(sent).toEqual([]);
      return;
    }
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ type: 'presence', sender: session.sender, sentAt: clock.now() });
    const withdrawal = readPresenceUpdate(decodeBase64Url((sent[0] as { update: string }).update));
    expect(withdrawal).toMatchObject({ client: writer.doc.clientID, state: null });
  });
});

describe('SyncSession failures', () => {
  it('refuses a merge above the capacity, keeps the work and holds "failed", yet still answers others', async () => {
    const writer = await writerFor();
    const { session, socket, cipher } = await connected(writer);
    const crowded = copyOf(writer.doc);
    const chapters = workMap(crowded).get(WorkKey.chapters) as Y.Array<string>;
    crowded.transact(() => chapters.push(Array.from({ length: 2001 }, (_, i) => `Chapitre ${i + 2}`)));
    const before = Y.encodeStateAsUpdate(writer.doc);
    const update = encodeBase64Url(Y.encodeStateAsUpdate(crowded, Y.encodeStateVector(writer.doc)));
    await socket.deliverMessage(cipher, { type: 'update', sender: peer, update });
    await eventually(() => session.state === 'failed');
    expect((session.error as Error).message).toBe('MIRL_WORK_CAPACITY');
    expect(Y.encodeStateAsUpdate(writer.doc)).toEqual(before);

    // Sticky: a later confirmation does not clear it, and the session stays silent on its own...
    typeInto(writer.doc, 'Écrit pendant l’échec. ');
    await writer.flush();
    await realTurns();
    expect(session.state).toBe('failed');
    expect((await sentMessages(socket, cipher)).filter((m) => m.type === 'hello')).toHaveLength(0);
    // ...but a peer's hello still receives this device's text.
    await socket.deliverMessage(cipher, await helloOf(new Y.Doc()));
    await eventually(() => socket.sent.length === 1);
    const [answer] = await sentMessages(socket, cipher);
    const received = new Y.Doc();
    Y.applyUpdate(received, Uint8Array.from(atob((answer as { update: string }).update.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0)));
    expect(toMarkdown(readWorkView(received))).toContain('Écrit pendant l’échec.');
    expect(session.state).toBe('failed');
  });

  it.each([
    [
      'a merge without any scene',
      (doc: Y.Doc) => {
        const scenes = workMap(doc).get(WorkKey.scenes) as Y.Array<unknown>;
        scenes.delete(0, scenes.length);
      },
      'MIRL_INVALID_REMOTE_WORK',
    ],
    [
      'a merge that no longer reads as a work',
      (doc: Y.Doc) => {
        workMap(doc).set(WorkKey.version, 2);
      },
      null,
    ],
  ])('refuses %s and leaves the work untouched; the next state replaces "failed"', async (_name, damage, code) => {
    const writer = await writerFor();
    const { session, socket, cipher, hello } = await connected(writer);
    const broken = copyOf(writer.doc);
    damage(broken);
    const before = Y.encodeStateAsUpdate(writer.doc);
    await socket.deliverMessage(cipher, { type: 'update', sender: peer, update: encodeBase64Url(Y.encodeStateAsUpdate(broken, Y.encodeStateVector(writer.doc))) });
    await eventually(() => session.state === 'failed');
    if (code) expect((session.error as Error).message).toBe(code);
    expect(Y.encodeStateAsUpdate(writer.doc)).toEqual(before);
    await socket.deliverMessage(cipher, { type: 'ack', sender: peer, target: session.sender, request: hello.request, digest: hello.digest });
    await eventually(() => session.state === 'converged');
    expect(session.error).toBeNull();
  });

  it('fails on a frame that does not open, and processes later frames', async () => {
    const writer = await writerFor();
    const { session, socket, cipher, hello } = await connected(writer);
    socket.deliver(new Uint8Array(28).fill(2).buffer);
    await eventually(() => session.state === 'failed');
    expect((session.error as Error).message).toBe('MIRL_INVALID_SYNC_ENVELOPE');
    await socket.deliverMessage(cipher, { type: 'ack', sender: peer, target: session.sender, request: hello.request, digest: hello.digest });
    await eventually(() => session.state === 'converged');
  });

  it('closes on a text frame or a flood, and reconnects a second later with a new sender', async () => {
    const writer = await writerFor();
    const { session, socket, sockets, clock } = await connected(writer);
    const firstSender = session.sender;
    socket.deliver('plain text');
    expect(session.state).toBe('failed');
    expect((session.error as Error).message).toBe('MIRL_SYNC_QUEUE_LIMIT');
    await realTurns();
    expect(socket.readyState).toBe(3);
    expect(session.state).toBe('disconnected');
    await clock.advance(999);
    expect(sockets).toHaveLength(1);
    await clock.advance(1);
    expect(sockets).toHaveLength(2);
    sockets[1].open();
    expect(session.state).toBe('waiting');
    expect(session.sender).not.toBe(firstSender);

    // 129 frames waiting at once: the 129th overflows the receive queue.
    for (let i = 0; i < 129; i++) sockets[1].deliver(new Uint8Array(40).fill(2).buffer);
    expect((session.error as Error).message).toBe('MIRL_SYNC_QUEUE_LIMIT');
  });

  it('retries an unreachable relay every second, indefinitely, while writing goes on', async () => {
    const writer = await writerFor();
    const clock = new ManualClock();
    const { factory, sockets } = fakeSockets();
    const session = await SyncSession.start(writer, createChannel(), 'ws://localhost:9/relay', { socket: factory, clock });
    cleanups.push(() => session.close());
    for (let attempt = 1; attempt <= 5; attempt++) {
      expect(sockets).toHaveLength(attempt);
      sockets[attempt - 1].onerror?.({});
      sockets[attempt - 1].close();
      await realTurns(1);
      expect(session.state).toBe('disconnected');
      typeInto(writer.doc, `${attempt} `);
      await writer.flush();
      expect(writer.state).toBe('saved');
      await clock.advance(1000);
    }
    session.close();
    await clock.advance(5000);
    expect(sockets).toHaveLength(6);
  });

  it('turns "converged" into "waiting" at the first poll more than two periods after the last confirmation', async () => {
    const writer = await writerFor();
    const { session, socket, cipher, hello, clock } = await connected(writer);
    await socket.deliverMessage(cipher, { type: 'ack', sender: peer, target: session.sender, request: hello.request, digest: hello.digest });
    await eventually(() => session.state === 'converged');
    await clock.advance(30_000);
    expect(session.state).toBe('converged');
    await clock.advance(15_000);
    expect(session.state).toBe('waiting');
  });

  it('returns from "catching-up" to "waiting" at the next poll once its own changes are saved and nobody answers', async () => {
    const writer = await writerFor();
    const { session, clock } = await connected(writer);
    typeInto(writer.doc, 'Seul dans la pièce. ');
    expect(session.state).toBe('catching-up');
    await writer.flush();
    await realTurns();
    expect(session.state).toBe('catching-up');
    await clock.advance(15_000);
    expect(session.state).toBe('waiting');
  });

  it('sends nothing of a difference above 32 MiB and fails with MIRL_SYNC_PART_LIMIT', async () => {
    const writer = await writerFor();
    const empty = await helloOf(copyOf(writer.doc));
    const { session, socket, cipher } = await connected(writer);
    typeInto(writer.doc, 'a'.repeat(33_554_432));
    await writer.flush();
    await eventually(() => socket.sent.length >= 1);
    socket.sent.length = 0;
    await socket.deliverMessage(cipher, empty);
    await eventually(() => session.state === 'failed', 20_000);
    expect((session.error as Error).message).toBe('MIRL_SYNC_PART_LIMIT');
    await session.settle();
    expect((await socket.messages(cipher)).filter((m) => m.type === 'update' || m.type === 'update-part')).toHaveLength(0);
  }, 30_000);
});

describe('SyncSession transfers', () => {
  it('defers a fifth hello while four transfers retain bytes, and answers it when one ends', async () => {
    const writer = await writerFor();
    const poorer = copyOf(writer.doc);
    const { session, socket, cipher, clock } = await connected(writer);
    typeInto(writer.doc, 'y'.repeat(200_000));
    await writer.flush();
    await eventually(() => socket.sent.length >= 1);
    socket.sent.length = 0;
    // A socket that does not drain holds every transfer at its first part.
    socket.bufferedAmount = 3_000_000;
    const peers = [1, 2, 3, 4, 5].map((n) => `9f0e1d2c-3b4a-4596-8877-66554433220${n}`);
    for (const sender of peers) await socket.deliverMessage(cipher, await helloOf(poorer, sender));
    await eventually(() => session.transfers.size === 4 && session.deferredOffers.size === 1);
    expect([...session.deferredOffers.keys()]).toEqual([peers[4]]);
    socket.bufferedAmount = 0;
    for (let i = 0; i < 20 && session.deferredOffers.size + session.transfers.size > 0; i++) await clock.advance(100);
    await session.settle();
    const targets = new Set((await socket.messages(cipher)).flatMap((m) => (m.type === 'update-part' ? [m.target] : [])));
    expect([...targets].sort()).toEqual([...peers].sort());
  });

  it('runs a pairing transfer only on acceptance and within its credit, and abandons it without a grant', async () => {
    const writer = await writerFor();
    const { session, socket, cipher, clock } = await connected(writer);
    typeInto(writer.doc, 'z'.repeat(131_072 * 10));
    await writer.flush();
    await eventually(() => socket.sent.length >= 1);
    socket.sent.length = 0;
    const joiner = { ...(await helloOf(new Y.Doc())), purpose: 'pairing' as const };
    await socket.deliverMessage(cipher, joiner);
    await eventually(() => socket.sent.length === 1);
    const [offer] = await sentMessages(socket, cipher);
    expect(offer).toMatchObject({ type: 'ack', target: peer, request, digest: joiner.digest, pairing: 'offer', credit: 0 });
    const { transfer, size } = offer as { transfer: string; size: number };
    const parts = Math.ceil(size / 131_072);
    const grant = (pairing: 'accept' | 'credit', credit: number) =>
      socket.deliverMessage(cipher, { type: 'ack', sender: peer, target: session.sender, request, digest: joiner.digest, pairing, transfer, size, credit });
    // Out of sequence: a credit before the accept, and an accept of the wrong window, are ignored.
    await grant('credit', 8);
    await grant('accept', 9);
    await realTurns();
    expect(socket.sent).toHaveLength(0);
    await grant('accept', 8);
    await eventually(() => socket.sent.length === 8, 5000, 'eight parts');
    await realTurns();
    expect(socket.sent).toHaveLength(8);
    await grant('credit', parts);
    await eventually(() => socket.sent.length >= parts, 5000, 'every part');
    await session.settle();
    const sent = (await sentMessages(socket, cipher)).flatMap((m) => (m.type === 'update-part' ? [m.index] : []));
    expect(sent).toEqual([...Array(parts).keys()]);
    expect(session.transfers.size).toBe(0);

    // A second joiner that never accepts: the offer goes out, then nothing, and after 15 s it is gone.
    await socket.deliverMessage(cipher, { ...joiner, sender: otherPeer, request: '6c0e1d2c-3b4a-4596-8877-665544332214' });
    await eventually(() => session.transfers.size === 1 && socket.sent.length === 1, 5000, 'the second offer');
    await realTurns();
    await clock.advance(14_999);
    expect(session.transfers.size).toBe(1);
    await clock.advance(1);
    await eventually(() => session.transfers.size === 0);
    expect((await sentMessages(socket, cipher)).filter((m) => m.type === 'update-part')).toHaveLength(0);
  }, 30_000);
});

describe('SyncSession through a relay', () => {
  it('brings two devices together: identical ones without any update, a poorer one with what it lacks', async () => {
    const relay = await RelayStandIn.start();
    cleanups.push(() => relay.stop());
    const channel = createChannel();
    const a = await writerFor();
    const base = Y.encodeStateAsUpdate(a.doc);
    const bJournal = memoryJournal([base]);
    const b = await WriterClass.open(bJournal, () => undefined);
    cleanups.push(() => b.close());
    const options = { socket: nodeSocket, pollMs: 200 };
    const sa = await SyncSession.start(a, channel, relay.address, options);
    const sb = await SyncSession.start(b, channel, relay.address, options);
    cleanups.push(() => sa.close(), () => sb.close());
    await eventually(() => sa.state === 'converged' && sb.state === 'converged', 10_000, 'identical devices converged');

    typeInto(a.doc, 'Une page entière. '.repeat(10_000));
    await eventually(async () => sa.state === 'converged' && sb.state === 'converged' && (await documentDigest(a.doc)) === (await documentDigest(b.doc)), 10_000, 'converged after the edit');
    await sb.settle();
    const reloaded = await WriterClass.open(memoryJournal(bJournal.updates), () => undefined);
    expect(toMarkdown(readWorkView(reloaded.doc))).toBe(toMarkdown(readWorkView(a.doc)));
    reloaded.close();
  });
});
