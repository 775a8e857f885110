import { afterEach, describe, expect, test } from 'vitest';
import * as Y from 'yjs';
import {
  addChapter,
  addScene,
  chapterTitleKey,
  initializeFromDraft,
  renameWork,
  setSceneTrashed,
  WorkKey,
  workMap,
  type ImportDraft,
} from '../model';
import { openCatalogIn, openJournal, type CatalogEntry } from '../storage';
import { toBase64Url } from '../base';
import { rejection } from '../testing';
import { Writer } from '../writer';
import { NOVELLA_NUMERALS, NOVELLA_TITLE, novellaDraft } from './examples/drafts';
import { NOVELLA_EXAMPLE, SCREENPLAY_EXAMPLE } from './examples/load';
import { EXAMPLE_TEXT as NOVELLA_TEXT } from './examples/prose-text';
import { Library } from './library';
import { closeDevices, device } from './fixtures';
import type { Eraser } from './options';

const INITIAL = { title: 'Nouvel ouvrage', chapter: 'Chapitre I', scene: 'Première scène' };
const NOVELLA = NOVELLA_EXAMPLE.id;
const SCREENPLAY = SCREENPLAY_EXAMPLE.id;

const byExample = (library: Library, id: string) => library.books.find((b) => b.example === id) as CatalogEntry;

afterEach(closeDevices);

describe('opening', () => {
  test('a first start creates the legacy work, makes it active, then installs the two examples once', async () => {
    const d = device();
    const library = await d.open();
    const [legacy, ...others] = library.books;
    expect(legacy).toMatchObject({ legacy: true, ready: true, archived: false, title: INITIAL.title });
    expect(library.activeId).toBe(legacy.id);
    expect(library.writer?.work.title).toBe(INITIAL.title);
    expect(library.writer?.work.scenes.map((s) => [s.chapterTitle, s.title])).toEqual([[INITIAL.chapter, INITIAL.scene]]);
    expect(others.map((b) => b.example)).toEqual([NOVELLA, SCREENPLAY]);
    for (const [example, entry] of [NOVELLA_EXAMPLE, SCREENPLAY_EXAMPLE].map((e) => [e, byExample(library, e.id)] as const)) {
      expect(entry).toMatchObject({ ready: true, archived: false, legacy: false, initial: null, details: example.details });
      expect(entry.bootstrap).toBeUndefined();
    }
    expect(library.exampleError).toBeNull();
    library.close();

    const again = await d.open();
    expect(again.books.map((b) => b.id)).toEqual([legacy.id, ...others.map((b) => b.id)]);
    expect(again.activeId).toBe(legacy.id);
    // The example's journal was created from its bootstrap: the novella in fourteen chapters.
    const novella = await Writer.open(await d.options.journal!(byExample(again, NOVELLA).id, { existingOnly: true }), () => {
      throw new Error('must not initialise');
    });
    expect(novella.work.chapters.map((id) => novella.work.chapterTitles[id] ?? id)).toEqual(NOVELLA_NUMERALS.map((n) => `Chapitre ${n}`));
    novella.close();
  });

  test('examples can be turned off, and an explicit opening creates nothing', async () => {
    const d = device();
    expect(await rejection(Library.startupChoices({ catalog: d.options.catalog }))).toBe('MIRL_LOCAL_DATABASE_MISSING');
    const library = await d.open({ screenplayExample: false });
    expect(library.books.map((b) => b.example)).toEqual([undefined, NOVELLA]);
    const novellaId = byExample(library, NOVELLA).id;
    library.close();

    expect(await Library.startupChoices({ catalog: d.options.catalog })).toEqual(library.books.map((b) => ({ id: b.id, title: b.title })));
    const explicit = await d.open({ bookId: novellaId });
    expect(explicit.activeId).toBe(novellaId);
    expect(explicit.books.map((b) => b.example)).toEqual([undefined, NOVELLA]);
    explicit.close();
    const next = await d.open({ example: false });
    expect(next.activeId).toBe(novellaId);
    expect(await rejection(d.open({ bookId: crypto.randomUUID() }))).toBe('MIRL_LIBRARY_ACTIVE_MISSING');
  });

  test('one operation at a time, none after close', async () => {
    const library = await device().open({ example: false });
    const first = library.create('Deuxième', 'Chapitre I', 'Première scène');
    expect(await rejection(library.archive(library.books[0].id, true))).toBe('MIRL_LIBRARY_BUSY');
    await first;
    expect(library.busy).toBe(false);
    library.close();
    expect(await rejection(library.select(library.books[0].id))).toBe('MIRL_LIBRARY_BUSY');
  });

  test('the work’s own title and details are projected to its entry', async () => {
    const library = await device().open({ example: false });
    const writer = library.writer!;
    renameWork(writer.doc, 'Le Phare');
    await library.settled();
    expect(library.activeEntry?.title).toBe('Le Phare');

    const other = await library.create('Autre', 'Chapitre I', 'Première scène');
    const first = library.books[0].id;
    await library.archive(first, true);
    await library.updateDetails(first, { title: '  Le Phare blanc ', author: ' Ada ', summary: '' });
    expect(library.books[0]).toMatchObject({ title: 'Le Phare blanc', archived: true, details: { author: 'Ada', summary: '' } });
    expect(library.activeId).toBe(other);
    for (const bad of [{ title: ' ', author: '', summary: '' }, { title: 'T', author: 'x'.repeat(161), summary: '' }, { title: 'T', author: '', summary: '\u0000' }]) {
      expect(await rejection(library.updateDetails(first, bad))).toBe('MIRL_INVALID_WORK_DETAILS');
    }
  });
});

describe('examples', () => {
  test('an archived example stays archived and an erased one is not installed again', async () => {
    const d = device();
    const library = await d.open();
    const novella = byExample(library, NOVELLA);
    const screenplay = byExample(library, SCREENPLAY);
    await library.archive(novella.id, true);
    await library.archive(screenplay.id, true);
    await library.eraseArchived(screenplay.id, screenplay.title);
    library.close();

    const again = await d.open();
    expect(again.books.map((b) => [b.id, b.archived])).toEqual([
      [again.activeId, false],
      [novella.id, true],
    ]);
    expect(await rejection(openJournal(screenplay.id, { existingOnly: true }))).toBe('MIRL_WORK_ERASED');
  });

  test('an untouched earlier novella layout is brought up to date; a touched one is left alone', async () => {
    const draft = novellaDraft(NOVELLA_TEXT);
    const earlier: ImportDraft = {
      title: NOVELLA_TITLE,
      chapters: draft.chapters.map((c, i) => ({ title: NOVELLA_NUMERALS[i], scenes: [{ title: NOVELLA_NUMERALS[i], text: c.scenes[0].text.replace(/\n/g, '\n\n') }] })),
    };
    for (const touched of [false, true]) {
      const d = device();
      const doc = new Y.Doc();
      initializeFromDraft(doc, earlier);
      const catalog = await openCatalogIn(d.catalogName);
      const id = crypto.randomUUID();
      const bootstrap = toBase64Url(Y.encodeStateAsUpdate(doc));
      await catalog.reserveExample({ id, title: NOVELLA_TITLE, createdAt: 1, archived: false, legacy: false, ready: false, initial: null, bootstrap, example: NOVELLA });
      if (touched) {
        // Typed and taken back: the same layout, but not the journal of an untouched copy.
        const writer = await Writer.open(await d.options.journal!(id), (fresh) => Y.applyUpdate(fresh, Y.encodeStateAsUpdate(doc)));
        const text = writer.work.scenes[0].text;
        text.insert(0, 'x');
        await writer.flush();
        text.delete(0, 1);
        await writer.flush();
        writer.close();
        await catalog.put({ id, title: NOVELLA_TITLE, createdAt: 1, archived: false, legacy: false, ready: true, initial: null, example: NOVELLA });
      }
      catalog.close();

      const library = await d.open({ screenplayExample: false });
      expect(library.activeId).toBe(id);
      const view = library.writer!.work;
      const titles = view.chapters.map((c) => [view.chapterTitles[c] ?? c, view.scenes.find((s) => s.chapter === c)!.title]);
      const texts = view.chapters.map((c) => view.scenes.find((s) => s.chapter === c)!.text.toString());
      if (touched) {
        expect(titles).toEqual(NOVELLA_NUMERALS.map((n) => [n, n]));
        expect(texts).toEqual(earlier.chapters.map((c) => c.scenes[0].text));
      } else {
        expect(titles).toEqual(NOVELLA_NUMERALS.map((n) => [`Chapitre ${n}`, 'Scène 1']));
        expect(texts).toEqual(draft.chapters.map((c) => c.scenes[0].text));
      }
      // Either way the missing details are written and projected.
      expect(view.details).toEqual(NOVELLA_EXAMPLE.details);
      expect(library.activeEntry?.details).toEqual(NOVELLA_EXAMPLE.details);
      expect(library.books).toHaveLength(1);
    }
  });
});

describe('erasing', () => {
  test('needs the exact title of an archived work that is not active', async () => {
    const library = await device().open();
    const novella = byExample(library, NOVELLA);
    expect(await rejection(library.eraseArchived(novella.id, novella.title))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');
    expect(await rejection(library.eraseArchived(library.activeId!, library.activeEntry!.title))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');
    await library.archive(novella.id, true);
    for (const typed of [` ${novella.title}`, `${novella.title} `, novella.title.toUpperCase(), novella.title.toLowerCase(), novella.title.slice(0, -1), '']) {
      expect(await rejection(library.eraseArchived(novella.id, typed))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');
      expect(byExample(library, NOVELLA)).toMatchObject({ id: novella.id, archived: true });
      expect(byExample(library, NOVELLA).erasing).toBeUndefined();
    }
    await library.eraseArchived(novella.id, novella.title);
    expect(byExample(library, NOVELLA)).toBeUndefined();
  });

  test('a confirmed erasure that was interrupted finishes at the next start', async () => {
    const d = device();
    let interrupted = true;
    const eraser: Eraser = async (workId) => {
      if (interrupted) throw new Error('Interrupted.');
      await d.options.eraser!(workId);
    };
    const library = await d.open({ eraser });
    const screenplay = byExample(library, SCREENPLAY);
    await library.archive(screenplay.id, true);
    expect(await rejection(library.eraseArchived(screenplay.id, screenplay.title))).toBe('Interrupted.');
    expect(byExample(library, SCREENPLAY)).toMatchObject({ erasing: true });
    library.close();

    interrupted = false;
    const again = await d.open({ eraser });
    expect(byExample(again, SCREENPLAY)).toBeUndefined();
    expect(await rejection(openJournal(screenplay.id, { existingOnly: true }))).toBe('MIRL_WORK_ERASED');
    expect(again.exampleError).toBeNull();
  });

  test('is unavailable without an eraser', async () => {
    const library = await device().open({ eraser: null });
    expect(library.canErase).toBe(false);
    const novella = byExample(library, NOVELLA);
    await library.archive(novella.id, true);
    expect(await rejection(library.eraseArchived(novella.id, novella.title))).toBe('MIRL_ERASE_UNAVAILABLE');
  });
});

describe('switching', () => {
  test('fails while the current work cannot save, leaving it active and open', async () => {
    const d = device();
    const library = await d.open();
    const writer = library.writer!;
    const activeId = library.activeId;
    d.failingAppends.add(null);
    renameWork(writer.doc, 'Titre jamais enregistré');
    await writer.flush();
    expect(writer.state).toBe('failed');

    const novella = byExample(library, NOVELLA);
    expect(await rejection(library.select(novella.id))).toBe('Disk full.');
    expect(library.activeId).toBe(activeId);
    expect(library.writer).toBe(writer);
    expect(writer.closed).toBe(false);
    expect(library.busy).toBe(false);
    const catalog = await openCatalogIn(d.catalogName);
    expect(await catalog.active()).toBe(activeId);
    catalog.close();

    d.failingAppends.clear();
    await library.select(novella.id);
    expect(library.activeId).toBe(novella.id);
    expect(writer.closed).toBe(true);
    expect(library.books.find((b) => b.id === activeId)?.title).toBe('Titre jamais enregistré');
  });

  test('a failed activation closes the new work and keeps the previous one', async () => {
    const d = device();
    const library = await d.open({ example: false });
    const writer = library.writer!;
    d.failOpen = (workId) => workId !== null;
    expect(await rejection(library.create('Deuxième', 'Chapitre I', 'Première scène'))).toBe('Journal unavailable.');
    expect(library.writer).toBe(writer);
    expect(library.books.map((b) => b.ready)).toEqual([true, false]);
    d.failOpen = () => false;
    // The entry left behind resumes its creation when chosen.
    await library.select(library.books[1].id);
    expect(library.writer?.work.title).toBe('Deuxième');
    expect(library.books[1].ready).toBe(true);
  });

  test('a switch that fails after the new work opened closes it and keeps the previous one', async () => {
    const d = device();
    const library = await d.open();
    const writer = library.writer!;
    const novella = byExample(library, NOVELLA);
    d.failingSelects.add(novella.id);
    const before = d.journals.length;
    expect(await rejection(library.select(novella.id))).toBe('Catalog unavailable.');
    expect(d.journals.slice(before)).toEqual([{ workId: novella.id, closed: true }]);
    expect([library.activeId, library.writer, writer.closed]).toEqual([library.books[0].id, writer, false]);
    d.failingSelects.clear();
    await library.select(novella.id);
    expect(library.activeId).toBe(novella.id);
  });

  test('retrying importNew with the same draft reuses its entry', async () => {
    const d = device();
    const library = await d.open({ example: false });
    const draft: ImportDraft = { title: 'Importé', chapters: [{ title: 'Un', scenes: [{ title: 'Début', text: 'Il était une fois.' }] }] };
    d.failOpen = (workId) => workId !== null;
    expect(await rejection(library.importNew(draft))).toBe('Journal unavailable.');
    expect(library.books).toHaveLength(2);
    d.failOpen = () => false;
    const id = await library.importNew(draft);
    expect(library.books.map((b) => b.id)).toEqual([library.books[0].id, id]);
    expect(library.activeId).toBe(id);
    expect(library.writer?.work.scenes.map((s) => s.text.toString())).toEqual(['Il était une fois.']);
    // Once opened, the same draft imported again is a new work.
    expect(await library.importNew(draft)).not.toBe(id);
    expect(library.books).toHaveLength(3);
  });
});

describe('separate copy', () => {
  const channel = { version: 1 as const, room: 'A'.repeat(43), key: 'Q'.repeat(42) + 'A' };

  test('copies a shared work, keeping the title of a chapter named only by a trashed scene', async () => {
    const d = device();
    const first = await d.open({ example: false });
    const notShared = await rejection(first.fork('Copie'));
    const sourceId = first.activeId!;
    first.close();
    const catalog = await openCatalogIn(d.catalogName);
    await catalog.put({ ...(await catalog.list())[0], channel });
    catalog.close();

    const library = await d.open({ example: false });
    expect(notShared).toBe('MIRL_FORK_NOT_SHARED');
    expect(library.linked).toBe(true);
    const doc = library.writer!.doc;
    const chapter = addChapter(doc, 'Épilogue');
    setSceneTrashed(doc, addScene(doc, chapter, 'Adieux'), true);
    // The chapter leaves the outline; only its trashed scene still names it.
    doc.transact(() => {
      const chapters = workMap(doc).get(WorkKey.chapters) as Y.Array<string>;
      chapters.delete(chapters.toArray().indexOf(chapter), 1);
      workMap(doc).set(chapterTitleKey(chapter), 'Épilogue');
    });
    await library.settled();

    expect(await rejection(library.fork(' '))).toBe('MIRL_INVALID_FORK');
    const id = await library.fork('Ma copie');
    expect(library.activeId).toBe(id);
    expect(library.linked).toBe(false);
    expect(library.activeEntry).toMatchObject({ title: 'Ma copie', ready: true });
    expect(library.activeEntry?.channel).toBeUndefined();
    const view = library.writer!.work;
    const trashed = view.scenes.find((s) => s.title === 'Adieux')!;
    expect(trashed).toMatchObject({ trashed: true, chapterTitle: 'Épilogue' });
    // The original is untouched and still shared.
    expect(library.books.find((b) => b.id === sourceId)?.channel).toEqual(channel);
  });
});
