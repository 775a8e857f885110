import { afterEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { initializeWork, readWorkView, toMarkdown } from '../model';
import { openCatalogIn } from '../storage';
import { createChannel, encodeBase64Url, formatInvitation, parseInvitation, type ReceivedWork } from '../sync';
import { eventually, fakeSockets } from '../sync/testing';
import { rejection } from '../testing';
import { closeDevices, device } from './fixtures';
import type { PairingReceiver } from './core';

const RELAY = 'ws://127.0.0.1:9/relay';

afterEach(closeDevices);

/** A receiver the test answers by hand; it records its calls. */
function manualReceiver() {
  const calls: { channel: unknown; relay: string; timeout: number; signal?: AbortSignal }[] = [];
  let settle: { resolve(work: ReceivedWork): void; reject(error: unknown): void } | null = null;
  const receive: PairingReceiver = (channel, relay, timeout, options) => {
    calls.push({ channel, relay, timeout, signal: options.signal });
    return new Promise((resolve, reject) => {
      settle = { resolve, reject };
      options.signal?.addEventListener('abort', () => reject(new DOMException('Pairing cancelled', 'AbortError')));
    });
  };
  return { receive, calls, answer: () => settle! };
}

function receivedWork(title: string, text: string): ReceivedWork {
  const doc = new Y.Doc();
  initializeWork(doc, title, 'Chapitre I', 'Première scène');
  const scene = readWorkView(doc).scenes[0];
  scene.text.insert(0, text);
  return { title, bootstrap: encodeBase64Url(Y.encodeStateAsUpdate(doc)) };
}

describe('invitations of the active work', () => {
  test('the same invitation twice, a new one for a new group, the session restarted on the new room', async () => {
    const sockets = fakeSockets();
    const d = device();
    const library = await d.open({ relay: RELAY, example: false, sync: { socket: sockets.factory } });
    expect(library.linked).toBe(false);
    expect(library.syncState).toBe('off');

    const first = await library.enableSync();
    expect(first).toHaveLength(93);
    expect(library.linked).toBe(true);
    expect(library.activeEntry?.channel).toEqual(parseInvitation(first));
    await eventually(() => sockets.sockets.length === 1, 5000, 'the session');
    expect(sockets.last().address).toBe(`${RELAY}/${parseInvitation(first).room}`);
    expect(await library.enableSync()).toBe(first);
    expect(sockets.sockets).toHaveLength(1);

    const renewed = await library.enableSync(true);
    expect(renewed).not.toBe(first);
    expect(sockets.sockets[0].readyState).toBe(3);
    await eventually(() => sockets.sockets.length === 2, 5000, 'the new session');
    expect(sockets.last().address).toBe(`${RELAY}/${parseInvitation(renewed).room}`);

    // Stored: the next start shares the work under the new channel.
    library.close();
    const again = await d.open({ relay: RELAY, example: false, sync: { socket: sockets.factory } });
    expect(formatInvitation(again.activeEntry!.channel)).toBe(renewed);
  });

  test('disconnecting keeps the work here, unshared, with its session stopped', async () => {
    const sockets = fakeSockets();
    const library = await device().open({ relay: RELAY, example: false, sync: { socket: sockets.factory } });
    await library.enableSync();
    await eventually(() => library.continuity !== null, 5000, 'the session');
    const text = toMarkdown(library.writer!.work);
    await library.disconnectSync();
    expect(library.linked).toBe(false);
    expect(library.continuity).toBeNull();
    expect(library.syncState).toBe('off');
    expect(sockets.sockets[0].readyState).toBe(3);
    expect(toMarkdown(library.writer!.work)).toBe(text);
    expect(library.activeEntry?.channel).toBeUndefined();
  });

  test('without a relay nothing can be shared or joined', async () => {
    const library = await device().open({ example: false });
    expect(await rejection(library.enableSync())).toBe('MIRL_PAIRING_RELAY_UNAVAILABLE');
    expect(await rejection(library.join(formatInvitation(createChannel())))).toBe('MIRL_PAIRING_RELAY_UNAVAILABLE');
  });
});

describe('joining a shared work', () => {
  test('adds the received work as a new linked work and opens it, reporting the wait', async () => {
    const { receive, calls, answer } = manualReceiver();
    const sockets = fakeSockets();
    const library = await device().open({ relay: RELAY, example: false, receive, sync: { socket: sockets.factory } });
    const before = library.activeId;
    const channel = createChannel();
    let seen = 0;
    library.subscribe(() => (seen += library.pairing ? 1 : 0));
    const joined = library.join(`\n ${formatInvitation(channel)} \n`);
    await eventually(() => calls.length === 1, 5000, 'the receiver');
    expect(calls[0]).toMatchObject({ channel, relay: RELAY, timeout: 15_000 });
    expect(library.pairing).toBe(true);
    expect(seen).toBeGreaterThan(0);
    // Other library actions wait their turn.
    expect(await rejection(library.create('Autre', 'Chapitre I', 'Première scène'))).toBe('MIRL_LIBRARY_BUSY');

    answer().resolve(receivedWork('Le phare', 'Une lumière tourne.'));
    const id = await joined;
    expect(library.pairing).toBe(false);
    expect(library.activeId).toBe(id);
    expect(id).not.toBe(before);
    expect(library.writer!.work.title).toBe('Le phare');
    expect(toMarkdown(library.writer!.work)).toContain('Une lumière tourne.');
    expect(library.activeEntry).toMatchObject({ title: 'Le phare', ready: true, archived: false, legacy: false, channel });
    expect(library.activeEntry?.bootstrap).toBeUndefined();
    // Its session starts on the invitation's room.
    await eventually(() => sockets.sockets.length === 1, 5000, 'the session');
    expect(sockets.last().address).toBe(`${RELAY}/${channel.room}`);
  });

  test.each([
    ['nobody offers', (a: ReturnType<ReturnType<typeof manualReceiver>['answer']>) => a.reject(new Error('MIRL_PAIRING_PEER_UNAVAILABLE')), 'MIRL_PAIRING_PEER_UNAVAILABLE'],
    ['the work is too large', (a: ReturnType<ReturnType<typeof manualReceiver>['answer']>) => a.reject(new Error('MIRL_WORK_CAPACITY')), 'MIRL_WORK_CAPACITY'],
  ])('adds nothing and keeps the open work when %s', async (_name, fail, code) => {
    const { receive, calls, answer } = manualReceiver();
    const d = device();
    const library = await d.open({ relay: RELAY, example: false, receive });
    const before = { active: library.activeId, books: library.books.length };
    const joined = library.join(formatInvitation(createChannel()));
    await eventually(() => calls.length === 1, 5000, 'the receiver');
    fail(answer());
    expect(await rejection(joined)).toBe(code);
    expect(library.pairing).toBe(false);
    expect({ active: library.activeId, books: library.books.length }).toEqual(before);
    const catalog = await openCatalogIn(d.catalogName);
    expect(await catalog.list()).toHaveLength(before.books);
    catalog.close();
  });

  test('cancelling ends the join with an abort and adds nothing; the real receiver closes its socket', async () => {
    const sockets = fakeSockets();
    const library = await device().open({ relay: RELAY, example: false, sync: { socket: sockets.factory } });
    const books = library.books.length;
    const joined = library.join(formatInvitation(createChannel()));
    await eventually(() => sockets.sockets.length === 1, 5000, 'the joining socket');
    sockets.last().open();
    expect(library.pairing).toBe(true);
    library.cancelPairing();
    const error = await joined.catch((e: unknown) => e);
    expect((error as DOMException).name).toBe('AbortError');
    expect((error as DOMException).message).toBe('Pairing cancelled');
    expect(sockets.last().readyState).toBe(3);
    expect(library.pairing).toBe(false);
    expect(library.books).toHaveLength(books);
  });

  test('an invitation to a work already here opens it without any exchange, back from the archive if need be', async () => {
    const { receive, calls } = manualReceiver();
    const sockets = fakeSockets();
    const library = await device().open({ relay: RELAY, example: false, receive, sync: { socket: sockets.factory } });
    const invitation = await library.enableSync();
    const sharedId = library.activeId!;
    await library.create('Autre ouvrage', 'Chapitre I', 'Première scène');
    await library.archive(sharedId, true);
    const opened = sockets.sockets.length;

    expect(await library.join(invitation)).toBe(sharedId);
    expect(calls).toHaveLength(0);
    expect(library.activeId).toBe(sharedId);
    expect(library.activeEntry?.archived).toBe(false);
    // Only the session of the opened work connects; nothing is received.
    await eventually(() => sockets.sockets.length === opened + 1, 5000, 'the session');

    const sameRoom = formatInvitation({ ...parseInvitation(invitation), key: createChannel().key });
    expect(await rejection(library.join(sameRoom))).toBe('MIRL_INVALID_INVITATION');
    expect(await rejection(library.join('MIRL1.not-an-invitation'))).toBe('MIRL_INVALID_INVITATION');
    expect(calls).toHaveLength(0);
  });
});
