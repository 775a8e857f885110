import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { newWork } from '../model/fixtures';
import { fuzz, fuzzIterations, fuzzSeed, prng } from '../testing';
import { decodeBase64Url, encodeBase64Url } from './base64url';
import { createChannel } from './channel';
import { openChannelCipher } from './envelope';
import { formatInvitation, parseInvitation } from './invitation';
import type { HelloMessage, SyncMessage } from './messages';
import { splitUpdate } from './parts';
import { PresenceShare } from './presence-share';
import { encodePresenceEntry, readPresenceUpdate } from './presence-state';
import { oneInvitation } from './qr-reading';
import { receiveWork } from './receive';
import { eventually, fakeSockets, ManualClock, realTurns } from './testing';

const encoder = new TextEncoder();
const decoder = new TextDecoder();
// A long run under `./mirl fuzz` takes far longer than a test's usual time limit.
const timeout = Math.max(30_000, fuzzIterations(0) * 5);

describe('pairing readers under mutation', () => {
  it('invitations: a mutated text is refused with a code or reads back to itself', async () => {
    const seeds = [formatInvitation(createChannel()), ` ${formatInvitation(createChannel())}\n`].map((s) => encoder.encode(s));
    await fuzz(seeds, fuzzIterations(3000), (input) => {
      const text = decoder.decode(input);
      let channel;
      try {
        channel = parseInvitation(text);
      } catch (error) {
        expect((error as Error).message).toMatch(/^MIRL_INVALID_(INVITATION|CHANNEL)$/);
        return;
      }
      expect(formatInvitation(channel)).toBe(text.trim());
      expect(oneInvitation([text, text.trim()])).toBe(text.trim());
    });
  }, timeout);

  it('presence updates: a mutated update is ignored or taken as a state that checks again', async () => {
    const position = { type: { client: 7, clock: 3 }, tname: null, item: { client: 9, clock: 12 }, assoc: 0 };
    const seeds = [
      encodePresenceEntry(42, 3, { user: { name: 'Lou · 0000002a', color: '#2c6382', colorLight: '#2c638233' }, cursor: { anchor: position, head: position } }),
      encodePresenceEntry(4_294_967_295, 9_007_199_254_740_991, { user: { name: 'Zoé' } }),
      encodePresenceEntry(1, 1, null),
    ];
    const doc = new Y.Doc();
    doc.clientID = 5;
    const clock = new ManualClock();
    const share = new PresenceShare(doc, async () => undefined, clock);
    try {
      await fuzz(seeds, fuzzIterations(3000), (input) => {
        const bytes = input.subarray(0, 1024);
        const entry = readPresenceUpdate(bytes);
        const states = share.awareness.getStates();
        const room = entry !== null && (states.has(entry.client) || states.size < 64);
        const taken = share.receive(encodeBase64Url(bytes), clock.now());
        expect(taken).toBe(entry !== null && entry.client !== 5 && room);
        for (const [client, state] of share.awareness.getStates()) {
          // What the awareness holds is exactly what a reader takes again, in this device's colours.
          const again = readPresenceUpdate(encodePresenceEntry(client, 1, { user: { name: state.user.name }, cursor: state.cursor }));
          expect(again?.state?.user.name).toBe(state.user.name);
          expect(Object.keys(state).sort()).toEqual(['cursor', 'user']);
        }
      });
    } finally {
      share.close();
    }
  }, timeout);
});

describe('joining under an adversarial room', () => {
  it('a transfer mixed with duplicates, strays and reordering ends with the exact work or a code', async () => {
    const doc = newWork('Sous le vent');
    const random0 = prng(fuzzSeed(3));
    let text = '';
    while (text.length < 10 * 131_072) text += String.fromCharCode(0x61 + Math.floor(random0() * 26));
    const scene = (doc.getMap('work').get('scenes') as Y.Array<Y.Map<unknown>>).get(0);
    (scene.get('text') as Y.Text).insert(0, text);
    const update = Y.encodeStateAsUpdate(doc);
    const parts = [...splitUpdate(update)];
    const expected = (() => {
      const copy = new Y.Doc();
      Y.applyUpdate(copy, update);
      return Y.encodeStateAsUpdate(copy);
    })();
    const holder = '9f0e1d2c-3b4a-4596-8877-665544332211';
    const stranger = '8e0f1d2c-3b4a-4596-8877-665544332212';
    const transfer = '3ea14fcd-6274-4051-8d9e-8fb0a1928d7e';
    const random = prng(fuzzSeed(11));
    let completed = 0;
    for (let round = 0; round < fuzzIterations(12); round++) {
      const channel = createChannel();
      const cipher = await openChannelCipher(channel);
      const sockets = fakeSockets();
      const clock = new ManualClock();
      const outcome = receiveWork(channel, 'ws://127.0.0.1:9/relay', 15_000, { socket: sockets.factory, clock }).then(
        (work) => work,
        (error: Error) => error,
      );
      await eventually(() => sockets.sockets.length === 1);
      const socket = sockets.last();
      socket.open();
      const hello = (await socket.messages(cipher))[0] as HelloMessage;
      const to = { target: hello.sender, request: hello.request };
      const flow = random() < 0.5;
      const messages: SyncMessage[] = [];
      if (flow) messages.push({ type: 'ack', sender: holder, ...to, digest: hello.digest, pairing: 'offer', transfer, size: update.length, credit: 0 });
      for (const part of parts) {
        const message: SyncMessage = { type: 'update-part', sender: holder, ...to, transfer, index: part.index, size: update.length, update: part.update };
        messages.push(message);
        if (random() < 0.3) messages.push(message);
        if (random() < 0.2) messages.push({ ...message, sender: stranger });
        if (random() < 0.1) messages.push({ ...message, transfer: '4fb250de-7385-4162-9eaf-90c1b2a39e8f' });
      }
      // Within flow control the sender waits for credit, so only parts inside one window swap.
      for (let i = messages.length - 1; i > 0; i--) {
        const j = Math.max(0, i - Math.floor(random() * 3));
        if (!flow || (messages[i].type === 'update-part' && messages[j].type === 'update-part' && Math.floor((messages[i] as { index: number }).index / 8) === Math.floor((messages[j] as { index: number }).index / 8))) {
          [messages[i], messages[j]] = [messages[j], messages[i]];
        }
      }
      for (const message of messages) await socket.deliverMessage(cipher, message);
      // A join that a stray first part led astray ends when its peer time runs out.
      await realTurns(20);
      await clock.advance(15_000);
      const result = await outcome;
      if (result instanceof Error) {
        expect(result.message).toMatch(/^MIRL_/);
      } else {
        expect(Buffer.from(decodeBase64Url(result.bootstrap, 40_000_000)).equals(Buffer.from(expected))).toBe(true);
        completed++;
      }
    }
    // Strays only lead a join astray when they come first: most rounds must complete.
    expect(completed).toBeGreaterThan(fuzzIterations(12) / 3);
  }, timeout);
});
