import { afterEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import { archiveMarkdown, readArchive, readWorkshop, type ReadArchive } from '../archive';
import { createReference, readWorkView, toMarkdown, type ImportDraft } from '../model';
import { rejection } from '../testing';
import { replayUpdates, type Writer } from '../writer';
import type { Library } from './library';
import { closeDevices, device, type Device } from './fixtures';

afterEach(closeDevices);

/** Writes a line in the first scene and waits until it is saved. */
async function write(writer: Writer, text: string): Promise<void> {
  const scene = writer.work.scenes[0].text;
  scene.insert(scene.length, text);
  await writer.flush();
}

/** The Markdown of a version as the Writer's own journal replays it. */
async function versionMarkdown(writer: Writer, versionId: string): Promise<string> {
  const doc = new Y.Doc();
  await replayUpdates(doc, await writer.journal.history!.replay(versionId), 'replay');
  const markdown = toMarkdown(readWorkView(doc));
  doc.destroy();
  return markdown;
}

/** A device whose active work holds text, a card and three versions; and its archive read back. */
async function workWithHistory(d: Device = device()): Promise<{ d: Device; library: Library; archive: ReadArchive; code: string; bytes: Uint8Array }> {
  const library = await d.open({ example: false });
  const writer = library.writer!;
  await write(writer, 'La marée monte.');
  await writer.checkpoint('manual', 'Premier jet');
  createReference(writer.doc, 'character', 'Maren');
  await write(writer, ' Le phare s’allume.');
  await writer.checkpoint('manual', '');
  const { bytes, code } = await library.exportArchive();
  return { d, library, archive: await readArchive(bytes, code), code, bytes };
}

const byHash = (library: Library, hash: string) => library.books.filter((b) => b.recovery === hash);

describe('a copy of one work', () => {
  test('reads back with every version rendering as the Writer renders it', async () => {
    const { library, archive } = await workWithHistory();
    const writer = library.writer!;
    expect(archive.title).toBe('Nouvel ouvrage');
    expect(archive.data.versions.map((v) => v.kind).sort()).toEqual(['manual', 'manual', 'opening']);
    expect(await archiveMarkdown(archive)).toBe(writer.export());
    for (const v of archive.data.versions) expect(await archiveMarkdown(archive, v.id)).toBe(await versionMarkdown(writer, v.id));
    expect(await archiveMarkdown(archive)).toContain('La marée monte. Le phare s’allume.');
  });

  test('added twice it is one work; added again once set aside it comes back and opens', async () => {
    const { d, archive } = await workWithHistory();
    const other = await device().open({ example: false });
    const first = await other.restoreArchive(archive);
    expect(other.activeId).toBe(first);
    expect(other.writer!.export()).toBe(await archiveMarkdown(archive));
    expect(other.writer!.versions).toHaveLength(3); // restored versions, no new "opening" one
    const before = other.books.length;

    expect(await other.restoreArchive(archive)).toBe(first);
    expect(other.books).toHaveLength(before);

    const previous = other.books.find((b) => b.id !== first)!.id;
    await other.select(previous);
    await other.archive(first, true);
    expect(await other.restoreArchive(archive)).toBe(first);
    expect(other.activeId).toBe(first);
    expect(other.books.find((b) => b.id === first)).toMatchObject({ archived: false, ready: true, recovery: archive.hash });
    expect(byHash(other, archive.hash)).toHaveLength(1);
    void d;
  });

  test.each([
    ['before its journal transaction commits', 'before'],
    ['after its journal was written, before the work opened', 'after'],
  ] as const)('a restore killed %s completes the same entry when repeated', async (_name, when) => {
    const { archive } = await workWithHistory();
    const d = device();
    const library = await d.open({ example: false });
    const legacy = library.activeId;
    // The page dies in the middle of the restore: the wrapped journal stops it there.
    d.wrapJournal = (workId, journal) =>
      workId === legacy || !journal.archive
        ? journal
        : {
            ...journal,
            archive: {
              ...journal.archive,
              restore: async (data, hash) => {
                if (when === 'after') await journal.archive!.restore(data, hash);
                throw new Error('The page was closed.');
              },
            },
          };
    expect(await rejection(library.restoreArchive(archive))).toBe('The page was closed.');
    library.close();

    d.wrapJournal = (_id, journal) => journal;
    const again = await d.open({ example: false });
    const [pending] = byHash(again, archive.hash);
    expect(pending).toMatchObject({ ready: false, initial: null });
    expect(await again.restoreArchive(archive)).toBe(pending.id);
    expect(byHash(again, archive.hash)).toEqual([expect.objectContaining({ id: pending.id, ready: true })]);
    expect(again.writer!.export()).toBe(await archiveMarkdown(archive));
  });

  test('a copy that does not open changes nothing in the library', async () => {
    const { archive } = await workWithHistory();
    const library = await device().open({ example: false });
    const books = library.books.map((b) => b.id);
    const broken = { ...archive, data: { ...archive.data, updates: archive.data.updates.slice(1) } };
    expect(await rejection(library.restoreArchive(broken))).toBe('MIRL_INVALID_ARCHIVE');
    expect(await rejection(library.restoreArchive({ ...archive, hash: archive.hash.toUpperCase() }))).toBe('MIRL_INVALID_ARCHIVE');
    expect(library.books.map((b) => b.id)).toEqual(books);
  });
});

describe('a copy of the library', () => {
  /** A library of three works, the third set aside, with the second active. */
  async function threeWorks() {
    const d = device();
    const library = await d.open({ example: false });
    await write(library.writer!, 'Premier.');
    const second = await library.create('Deuxième', 'Chapitre I', 'Scène');
    await write(library.writer!, 'Deuxième.');
    const third = await library.create('Troisième', 'Chapitre I', 'Scène');
    await write(library.writer!, 'Troisième.');
    await library.select(second);
    await library.archive(third, true);
    return { d, library, second, third };
  }

  test('three works, one set aside, come back with new ids, their dates and flags, the active work unchanged', async () => {
    const { library, second } = await threeWorks();
    const written = await library.exportWorkshop();
    expect(written.count).toBe(3);
    const workshop = await readWorkshop(written.bytes, written.code);
    expect(workshop.activeId).toBe(second);

    const other = await device().open({ example: false });
    const active = other.activeId;
    const before = other.books.map((b) => b.id);
    expect(await other.restoreWorkshop(workshop)).toBe(3);
    expect(other.activeId).toBe(active);
    const added = other.books.filter((b) => !before.includes(b.id));
    const source = library.books;
    expect(added.map((b) => [b.title, b.createdAt, b.archived, b.ready])).toEqual(source.map((b) => [b.title, b.createdAt, b.archived, true]));
    for (const b of added) expect(source.map((s) => s.id)).not.toContain(b.id);

    expect(await other.restoreWorkshop(workshop)).toBe(0);
    expect(other.books).toHaveLength(before.length + 3);
    // Each added work opens with its text.
    await other.select(added[0].id);
    expect(other.writer!.export()).toContain('Premier.');
  });

  test('an interrupted addition keeps what was added and a second attempt adds only the rest', async () => {
    const { library } = await threeWorks();
    const written = await library.exportWorkshop();
    const workshop = await readWorkshop(written.bytes, written.code);
    const d = device();
    const other = await d.open({ example: false });
    const controller = new AbortController();
    const legacy = other.activeId;
    // Stopped while the second work is added: that one completes, the third is not begun.
    let opened = 0;
    d.wrapJournal = (workId, journal) => {
      if (workId !== legacy && ++opened === 2) controller.abort();
      return journal;
    };
    await expect(other.restoreWorkshop(workshop, controller.signal)).rejects.toMatchObject({ name: 'AbortError' });
    const hashes = workshop.books.map((b) => b.archive.hash);
    expect(other.books.filter((b) => b.ready && hashes.includes(b.recovery!))).toHaveLength(2);
    expect(await other.restoreWorkshop(workshop)).toBe(1);
    for (const hash of hashes) expect(byHash(other, hash)).toHaveLength(1);
  });

  test('refuses while a work was never opened, or when a journal gives no archive access', async () => {
    const d = device();
    const library = await d.open({ example: false });
    const draft: ImportDraft = { title: 'Importé', chapters: [{ title: 'Chapitre I', scenes: [{ title: 'Scène', text: 'Texte.' }] }] };
    d.failOpen = (id) => id !== null && id !== library.activeId;
    await rejection(library.importNew(draft));
    expect(library.books.some((b) => !b.ready)).toBe(true);
    expect(await rejection(library.exportWorkshop())).toBe('MIRL_WORKSHOP_UNFINISHED');

    const e = device();
    const second = await e.open({ example: false });
    const other = await second.create('Autre', 'Chapitre I', 'Scène');
    await second.select(second.books[0].id);
    e.wrapJournal = (workId, journal) => (workId === other ? { ...journal, archive: undefined } : journal);
    expect(await rejection(second.exportWorkshop())).toBe('MIRL_ARCHIVE_UNAVAILABLE');
    // The active work's own copy still works.
    expect((await second.exportArchive()).code).toMatch(/^MIRLR1\./);
  });
});
