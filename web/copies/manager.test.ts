import { describe, expect, test } from 'vitest';
import { CopiesManager } from './manager';
import type { Destination } from './destination';
import {
  CODE_1,
  CODE_2,
  TOKEN_1,
  TestClock,
  TestFiles,
  TestLibrary,
  TestStore,
  folder,
  sealedAs,
  settled,
  testSeal,
  type TestWriter,
} from './testing';

const BOOK = '11111111-1111-4111-8111-111111111111';
const OTHER = '22222222-2222-4222-8222-222222222222';

function destination(n: number, extra: Partial<Destination> = {}): Destination {
  return { directory: folder(n), code: CODE_1, token: TOKEN_1, slot: 0, savedAt: null, ...extra };
}

/** A started manager over stand-ins; `records` are the destinations stored before it starts. */
async function setUp(records: Record<string, Destination> = { [BOOK]: destination(1) }) {
  const clock = new TestClock();
  const library = new TestLibrary(BOOK);
  const files = new TestFiles(clock);
  const store = new TestStore();
  for (const [id, d] of Object.entries(records)) store.records.set(id, d);
  const manager = new CopiesManager({ library, files, clock, openStore: async () => store, seal: testSeal });
  const phases: string[] = [];
  manager.subscribe(() => {
    if (phases.at(-1) !== manager.phase) phases.push(manager.phase);
  });
  manager.start();
  await settled();
  const writer = library.writer as TestWriter;
  return { clock, library, files, store, manager, writer, phases };
}

/** Time the opening copy of a work takes to land, from the first change seen on opening. */
async function afterOpeningCopy(s: Awaited<ReturnType<typeof setUp>>) {
  await s.clock.advance(15_000);
  expect(s.files.writes).toHaveLength(1);
}

describe('timers', () => {
  test('two minutes of typing give a copy every 60 s, then one 15 s after the typing stops, alternating A, B, A', async () => {
    const s = await setUp();
    await afterOpeningCopy(s);
    s.files.writes.length = 0;
    const start = s.clock.now();
    for (let i = 0; i < 130; i++) {
      s.writer.type();
      await s.clock.advance(1000);
    }
    await s.clock.advance(60_000);
    const times = s.files.writes.map((w) => w.at - start);
    // Keys at 0…129 s: capped at 60 and 120 s, then 15 s after the last key at 129 s.
    expect(times).toEqual([60_000, 120_000, 144_000]);
    expect(s.files.writes.map((w) => w.target.slot)).toEqual([1, 0, 1]);
    // Each copy holds every key typed before it.
    expect(s.files.writes.map((w) => sealedAs(w.bytes).changeId)).toEqual([60, 120, 130]);
    expect(s.manager.phase).toBe('ready');
    expect(s.clock.pendingTimers).toBe(0);
  });

  test('the first copy goes to A, then B, then A; each is recorded with its time', async () => {
    const s = await setUp();
    await afterOpeningCopy(s);
    for (let i = 0; i < 2; i++) {
      s.writer.type();
      await s.clock.advance(15_000);
    }
    expect(s.files.writes.map((w) => w.target.slot)).toEqual([0, 1, 0]);
    expect(s.store.records.get(BOOK)).toMatchObject({ slot: 0, savedAt: s.files.writes[2].at, code: CODE_1 });
    expect(s.phases).toEqual(['loading', 'pending', 'writing', 'ready', 'pending', 'writing', 'ready', 'pending', 'writing', 'ready']);
  });

  test('a version marked without other changes moves the stamp and leads to a copy', async () => {
    const s = await setUp();
    await afterOpeningCopy(s);
    s.writer.notify(); // a save-state change alone is no change of the work
    await s.clock.advance(60_000);
    expect(s.files.writes).toHaveLength(1);
    s.writer.mark('0f0f0f0f-0000-4000-8000-000000000001');
    expect(s.manager.phase).toBe('pending');
    await s.clock.advance(15_000);
    expect(s.files.writes).toHaveLength(2);
    expect(s.manager.revision).toBe('0:0f0f0f0f-0000-4000-8000-000000000001');
  });

  test('a busy Library or a work moved while archiving puts the copy off by 15 s; a change during the write reschedules', async () => {
    const s = await setUp();
    s.library.busy = true;
    await s.clock.advance(15_000);
    expect(s.files.writes).toHaveLength(0);
    expect(s.manager.phase).toBe('pending');
    s.library.busy = false;

    s.writer.failArchive = 'MIRL_CHANGED_DURING_ARCHIVE';
    await s.clock.advance(15_000);
    expect(s.files.writes).toHaveLength(0);
    expect(s.manager.phase).toBe('pending');
    // A keystroke still being saved when the archive is read is the same case.
    s.writer.failArchive = 'MIRL_WORK_NOT_SAVED';
    await s.clock.advance(15_000);
    expect(s.manager.phase).toBe('pending');

    const held = s.files.holdNext();
    await s.clock.advance(15_000);
    expect(s.manager.phase).toBe('writing');
    s.writer.type();
    held.resolve();
    await settled();
    expect(s.files.writes).toHaveLength(1);
    expect(s.manager.phase).toBe('pending');
    await s.clock.advance(15_000);
    expect(s.files.writes).toHaveLength(2);
    expect(sealedAs(s.files.writes[1].bytes).changeId).toBe(1);
    expect(s.manager.phase).toBe('ready');
  });
});

describe('failures', () => {
  test('a failed write keeps the recorded slot and waits for the author; retrying writes the other slot', async () => {
    const s = await setUp();
    await afterOpeningCopy(s);
    const recorded = s.store.records.get(BOOK);
    s.files.failWrite = 'MIRL_COPY_READBACK_FAILED';
    s.writer.type();
    await s.clock.advance(15_000);
    expect(s.manager.phase).toBe('failed');
    expect(s.store.records.get(BOOK)).toEqual(recorded);
    // Changes are remembered but nothing is scheduled while failed.
    s.writer.type();
    await s.clock.advance(120_000);
    expect(s.files.writes).toHaveLength(1);
    expect(s.manager.dirtySince).toBeGreaterThan(0);

    await s.manager.update();
    expect(s.files.writes.map((w) => w.target.slot)).toEqual([0, 1]);
    expect(sealedAs(s.files.writes[1].bytes).changeId).toBe(2);
    expect(s.manager.phase).toBe('ready');
    expect(s.manager.dirtySince).toBe(0);
  });

  test.each([
    ['the folder is not granted', (f: TestFiles) => (f.permissionAnswer = 'denied')],
    ['the write is refused', (f: TestFiles) => (f.failWrite = 'MIRL_COPY_PERMISSION')],
  ])('%s: "permission", and allowing it asks the author, then copies', async (_, breakIt) => {
    const s = await setUp();
    breakIt(s.files);
    await s.clock.advance(15_000);
    expect(s.manager.phase).toBe('permission');
    expect(s.files.writes).toHaveLength(0);
    s.files.permissionAnswer = 'granted';
    s.files.askAnswer = 'denied';
    await s.manager.allow();
    expect(s.manager.phase).toBe('permission');
    s.files.askAnswer = 'granted';
    await s.manager.allow();
    expect(s.files.permissionAsks.filter((ask) => ask)).toHaveLength(2);
    expect(s.files.writes).toHaveLength(1);
    expect(s.manager.phase).toBe('ready');
  });

  test('a damaged destination record shows "failed"; choosing a folder replaces it and copies at once', async () => {
    const s = await setUp({});
    s.store.damaged.add(BOOK);
    s.library.switchTo(BOOK, s.writer);
    await settled();
    // The same Writer again is no switch: the record was read once, at start.
    expect(s.store.reads).toEqual([BOOK]);
    const m = new CopiesManager({ library: s.library, files: s.files, clock: s.clock, openStore: async () => s.store, seal: testSeal });
    m.start();
    await settled();
    expect(m.phase).toBe('failed');
    expect(m.destination).toBeNull();
    s.files.picks = [folder(7)];
    await m.configure({ code: CODE_2 });
    await settled();
    expect(m.phase).toBe('ready');
    expect(s.store.records.get(BOOK)).toMatchObject({ directory: folder(7), code: CODE_2, slot: 0 });
    expect(s.files.writes.at(-1)?.target.directory).toEqual(folder(7));
  });
});

describe('switching works', () => {
  test('a copy in flight when the work changes is dropped; the other work’s destination is read afresh', async () => {
    const s = await setUp({ [BOOK]: destination(1), [OTHER]: destination(2, { code: CODE_2, slot: 1, savedAt: 5 }) });
    const held = s.files.holdNext();
    await s.clock.advance(15_000);
    expect(s.manager.phase).toBe('writing');
    const first = s.manager.generation;
    const other = s.library.switchTo(OTHER);
    await settled();
    expect(s.manager.generation).toBe(first + 1);
    expect(s.manager.bookId).toBe(OTHER);
    expect(s.manager.destination?.code).toBe(CODE_2);
    expect(s.manager.phase).toBe('pending');
    // The write was cancelled on its way: nothing was written or recorded for the first work.
    held.resolve();
    await settled();
    expect(s.files.writes).toHaveLength(0);
    expect(s.store.records.get(BOOK)?.savedAt).toBeNull();
    expect(s.manager.destination?.directory).toEqual(folder(2));

    other.type();
    await s.clock.advance(15_000);
    expect(s.files.writes.map((w) => [w.target.directory, w.target.slot, sealedAs(w.bytes).code])).toEqual([[folder(2), 0, CODE_2]]);
    expect(s.store.reads).toEqual([BOOK, OTHER]);
  });

  test('a copy that lands after the switch is recorded for its own work only', async () => {
    const s = await setUp({ [BOOK]: destination(1), [OTHER]: destination(2, { code: CODE_2 }) });
    s.files.finishCancelled = true;
    const held = s.files.holdNext();
    await s.clock.advance(15_000);
    s.library.switchTo(OTHER);
    await settled();
    held.resolve();
    await settled();
    expect(s.files.writes).toHaveLength(1);
    expect(s.store.records.get(BOOK)).toMatchObject({ slot: 0, savedAt: s.clock.now() });
    expect(s.manager.destination).toMatchObject({ directory: folder(2), savedAt: null });
    expect(s.manager.phase).toBe('pending');
  });

  test('a work without a destination is "off" and its changes schedule nothing', async () => {
    const s = await setUp({});
    expect(s.manager.phase).toBe('off');
    s.writer.type();
    await s.clock.advance(120_000);
    expect(s.files.writes).toHaveLength(0);
    expect(s.clock.pendingTimers).toBe(0);
  });
});

describe('the destination', () => {
  test('replacing the folder keeps the code, releases the old grant, leaves its files and starts again at A', async () => {
    const s = await setUp();
    await afterOpeningCopy(s);
    s.writer.type();
    await s.clock.advance(15_000);
    const token = s.store.records.get(BOOK)?.token;
    s.files.picks = [folder(3)];
    await s.manager.replaceDestination();
    await settled();
    expect(s.files.released).toEqual([folder(1)]);
    const record = s.store.records.get(BOOK);
    expect(record).toMatchObject({ directory: folder(3), code: CODE_1, slot: 0 });
    expect(record?.token).not.toBe(token);
    expect(s.files.writes.map((w) => [w.target.directory.name, w.target.slot])).toEqual([
      ['Dossier 1', 0],
      ['Dossier 1', 1],
      ['Dossier 3', 0],
    ]);
    expect(s.manager.phase).toBe('ready');
  });

  test('a dismissed picker is no failure: a copy goes to the folder there was, or nothing is shown without one', async () => {
    const s = await setUp();
    await s.manager.configure({ code: CODE_2 });
    await settled();
    expect(s.files.writes).toHaveLength(1);
    expect(s.store.records.get(BOOK)?.code).toBe(CODE_1);
    expect(s.manager.phase).toBe('ready');

    const none = await setUp({});
    await none.manager.configure({ code: CODE_2 });
    expect(none.manager.phase).toBe('off');
    expect(none.store.records.size).toBe(0);
  });

  test('a folder chosen while the work changed is given back, not kept', async () => {
    const s = await setUp({});
    let answer!: (f: ReturnType<typeof folder>) => void;
    s.files.choose = () => new Promise((resolve) => (answer = resolve));
    const choosing = s.manager.configure({ code: CODE_1 });
    s.library.switchTo(OTHER);
    answer(folder(4));
    await choosing;
    await settled();
    expect(s.files.released).toEqual([folder(4)]);
    expect(s.store.records.size).toBe(0);
    expect(s.manager.phase).toBe('off');
  });

  test('stopping waits for the copy being written, releases the folder and forgets the destination', async () => {
    const s = await setUp();
    const held = s.files.holdNext();
    await s.clock.advance(15_000);
    const stopping = s.manager.stop();
    expect(s.manager.editingDestination).toBe(true);
    held.resolve();
    await stopping;
    expect(s.files.writes).toHaveLength(0);
    expect(s.files.released).toEqual([folder(1)]);
    expect(s.store.records.has(BOOK)).toBe(false);
    expect(s.manager.phase).toBe('off');
    s.writer.type();
    await s.clock.advance(60_000);
    expect(s.files.writes).toHaveLength(0);
  });
});

test('closing cancels the copy being written, waits for it, and nothing runs afterwards', async () => {
  const s = await setUp();
  const held = s.files.holdNext();
  await s.clock.advance(15_000);
  let closed = false;
  const closing = s.manager.close().then(() => (closed = true));
  await settled();
  expect(closed).toBe(false);
  held.resolve();
  await closing;
  expect(s.store.closed).toBe(true);
  expect(s.files.writes).toHaveLength(0);
  s.writer.type();
  await s.manager.update();
  await s.clock.advance(120_000);
  expect(s.files.writes).toHaveLength(0);
  expect(s.clock.pendingTimers).toBe(0);
});
