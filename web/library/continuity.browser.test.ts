import { afterEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { WorkKey, workMap } from '../model';
import { openCatalogIn, openJournal, type OpenOptions } from '../storage';
import { deleteCreatedDatabases, track } from '../storage/test-helpers';
import { createChannel, encodeBase64Url, openChannelCipher, type Channel } from '../sync';
import { eventually, fakeSockets } from '../sync/testing';
import { rejection } from '../testing';
import { Library } from './library';
import type { LibraryOptions } from './options';

const INITIAL = { title: 'Nouvel ouvrage', chapter: 'Chapitre I', scene: 'Première scène' };
const RELAY = 'ws://127.0.0.1:9/relay';
const peer = '9f0e1d2c-3b4a-4596-8877-665544332211';

let libraries: Library[] = [];
afterEach(async () => {
  for (const library of libraries.splice(0)) library.close();
  await deleteCreatedDatabases();
});

/** A device of its own whose first work is shared under `channel`, its relay sockets faked. */
async function sharedDevice(channel: Channel) {
  const catalogName = track('mirl-library-test-' + crypto.randomUUID());
  const sockets = fakeSockets();
  const legacyId = crypto.randomUUID();
  const journalId = (workId: string | null) => {
    const id = workId ?? legacyId;
    track('mirl-work-' + id);
    return id;
  };
  const options: LibraryOptions = {
    initial: INITIAL,
    relay: RELAY,
    example: false,
    catalog: (o?: OpenOptions) => openCatalogIn(catalogName, o),
    journal: (workId, o) => openJournal(journalId(workId), o),
    sync: { socket: sockets.factory },
  };
  const first = await Library.open(options);
  const id = first.activeId!;
  await first.create('Autre ouvrage', 'Chapitre I', 'Première scène');
  await first.select(id);
  first.close();
  const catalog = await openCatalogIn(catalogName);
  const entry = (await catalog.list()).find((b) => b.id === id)!;
  await catalog.put({ ...entry, channel });
  catalog.close();
  sockets.sockets.length = 0;
  const open = async () => {
    const library = await Library.open(options);
    libraries.push(library);
    return library;
  };
  return { open, sockets, sharedId: id };
}

describe('relay session of the active work', () => {
  test('starts for a shared work, stops when another work opens, starts again on return', async () => {
    const channel = createChannel();
    const { open, sockets, sharedId } = await sharedDevice(channel);
    const library = await open();
    expect(library.linked).toBe(true);
    expect(library.syncState).toBe('disconnected');
    await eventually(() => sockets.sockets.length === 1, 5000, 'the session');
    expect(sockets.last().address).toBe(`${RELAY}/${channel.room}`);
    sockets.last().open();
    expect(library.syncState).toBe('waiting');

    const other = library.books.find((b) => b.id !== sharedId)!;
    await library.select(other.id);
    expect(sockets.sockets[0].readyState).toBe(3);
    expect(library.continuity).toBeNull();
    expect(library.syncState).toBe('off');

    await library.select(sharedId);
    await eventually(() => sockets.sockets.length === 2, 5000, 'a new session');
    expect(library.syncState).toBe('disconnected');
  });

  test('writing an archive of the work stops the session and starts it again afterwards', async () => {
    const { open, sockets } = await sharedDevice(createChannel());
    const library = await open();
    await eventually(() => library.continuity !== null, 5000, 'the session');
    const before = library.continuity;
    await library.exportArchive();
    expect(sockets.sockets[0].readyState).toBe(3);
    await eventually(() => library.continuity !== null && library.continuity !== before, 5000, 'the session again');
    expect(sockets.sockets).toHaveLength(2);
  });

  test('a session that finishes starting after the work changed is closed at once', async () => {
    const { open, sockets, sharedId } = await sharedDevice(createChannel());
    const library = await open();
    // The start is still under way (the key is being imported) when the switch begins.
    await library.select(library.books.find((b) => b.id !== sharedId)!.id);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(library.continuity).toBeNull();
    for (const socket of sockets.sockets) expect(socket.readyState).toBe(3);
  });

  test('a capacity failure survives stopping and waits for the retry', async () => {
    const channel = createChannel();
    const { open, sockets } = await sharedDevice(channel);
    const library = await open();
    await eventually(() => library.continuity !== null, 5000, 'the session');
    const socket = sockets.last();
    socket.open();
    const crowded = new Y.Doc();
    Y.applyUpdate(crowded, Y.encodeStateAsUpdate(library.writer!.doc));
    const chapters = workMap(crowded).get(WorkKey.chapters) as Y.Array<string>;
    chapters.push(Array.from({ length: 2001 }, (_, i) => `Chapitre ${i + 2}`));
    const update = encodeBase64Url(Y.encodeStateAsUpdate(crowded, Y.encodeStateVector(library.writer!.doc)));
    await socket.deliverMessage(await openChannelCipher(channel), { type: 'update', sender: peer, update });
    await eventually(() => library.syncState === 'failed', 5000, 'the failure');
    expect((library.syncFailure as Error).message).toBe('MIRL_WORK_CAPACITY');
    expect(library.writer!.work.chapters).toHaveLength(1);

    // Saving for a reload stops the session; its failure stays and nothing restarts it.
    await expect(library.reloadAfterSaving(() => Promise.reject(new Error('not now')))).rejects.toThrow('not now');
    expect(library.continuity).toBeNull();
    expect(library.syncState).toBe('failed');
    expect(sockets.sockets).toHaveLength(1);

    await library.retrySync();
    expect(library.syncFailure).toBeNull();
    await eventually(() => sockets.sockets.length === 2, 5000, 'the retried session');
  });

  test('retrying needs a relay and a shared work', async () => {
    const { open, sharedId } = await sharedDevice(createChannel());
    const library = await open();
    await library.select(library.books.find((b) => b.id !== sharedId)!.id);
    expect(await rejection(library.retrySync())).toBe('MIRL_PAIRING_RELAY_UNAVAILABLE');
  });
});
