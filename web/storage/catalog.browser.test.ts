import { openCatalogIn, type Catalog } from './catalog';
import type { CatalogEntry } from './catalog-entry';
import { deleteCreatedDatabases, track } from './test-helpers';
import { rejection } from '../testing';

// Each test has its own library database, so test files running side by side never meet.
let name = '';
let catalogs: Catalog[] = [];
const openCatalog = (options: { existingOnly?: boolean } = {}) => openCatalogIn(name, options);
async function catalog(existingOnly = false): Promise<Catalog> {
  const c = await openCatalog({ existingOnly });
  catalogs.push(c);
  return c;
}
beforeEach(() => {
  name = track('mirl-library-test-' + crypto.randomUUID());
});
afterEach(async () => {
  for (const c of catalogs) c.close();
  catalogs = [];
  await deleteCreatedDatabases();
});

function book(patch: Partial<CatalogEntry> = {}): CatalogEntry {
  return {
    id: crypto.randomUUID(),
    title: 'Les Vagues',
    createdAt: 1000,
    archived: false,
    legacy: false,
    ready: true,
    initial: null,
    ...patch,
  };
}

describe('Catalog', () => {
  test('existing-only open of a missing library fails without creating it', async () => {
    expect(await rejection(openCatalog({ existingOnly: true }))).toBe('MIRL_LOCAL_DATABASE_MISSING');
    expect((await indexedDB.databases()).some((d) => d.name === name)).toBe(false);
  });

  test('lists by creation time then id, and adopts the legacy work once even in parallel', async () => {
    const c = await catalog();
    const other = await catalog();
    const [a, b] = await Promise.all([c.adoptLegacy('Ancien'), other.adoptLegacy('Ancien')]);
    expect(a).toBe(b);
    expect(await c.active()).toBe(a);
    const late = book({ createdAt: Date.now() + 10_000 });
    const early = [book({ id: 'f'.repeat(8) + '-0000-4000-8000-000000000000', createdAt: 5 }), book({ id: '0'.repeat(8) + '-0000-4000-8000-000000000000', createdAt: 5 })];
    for (const e of [late, ...early]) await c.put(e);
    expect((await c.list()).map((e) => e.id)).toEqual([early[1].id, early[0].id, a, late.id]);
    await c.select(late.id);
    expect(await c.active()).toBe(late.id);
    expect(await rejection(c.select(crypto.randomUUID()))).toBe('MIRL_BOOK_NOT_FOUND');
  });

  test('reserves an example once; malformed reservations are refused', async () => {
    const c = await catalog();
    const example = book({ ready: false, bootstrap: 'AAA', example: 'youth-31547-v1' });
    const first = await c.reserveExample(example);
    expect(await c.reserveExample({ ...example, id: crypto.randomUUID() })).toBe(first);
    expect((await c.list()).length).toBe(1);
    for (const bad of [{ ...example, ready: true }, { ...example, archived: true }, { ...example, bootstrap: undefined, initial: { chapter: 'I', scene: 'Une' } }, { ...example, example: undefined }]) {
      expect(await rejection(c.reserveExample(bad as CatalogEntry))).toBe('MIRL_INVALID_EXAMPLE_RESERVATION');
    }
  });

  test('erasing needs an archived entry, its exact title, not active, and unchanged between reads', async () => {
    const c = await catalog();
    const entry = book({ archived: true, title: 'Les Vagues' });
    const live = book();
    await c.put(entry);
    await c.put(live);
    await c.select(live.id);
    for (const typed of ['Les vagues', ' Les Vagues', 'Les Vagues ']) {
      expect(await rejection(c.prepareErase(entry.id, typed))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');
    }
    expect(await rejection(c.prepareErase(live.id, live.title))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');
    expect(await rejection(c.prepareErase(crypto.randomUUID(), 'x'))).toBe('MIRL_BOOK_NOT_FOUND');
    expect(await rejection(c.finishErase(entry.id))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');

    // Rewrite the entry while the first read is being opened: the confirmation no longer holds.
    const decrypt = crypto.subtle.decrypt;
    let rewritten = false;
    crypto.subtle.decrypt = async function (this: SubtleCrypto, ...args: Parameters<SubtleCrypto['decrypt']>) {
      if (!rewritten) {
        rewritten = true;
        crypto.subtle.decrypt = decrypt;
        await c.put(entry);
      }
      return decrypt.apply(this, args);
    } as SubtleCrypto['decrypt'];
    try {
      expect(await rejection(c.prepareErase(entry.id, entry.title))).toBe('MIRL_ERASE_CONFIRMATION_REQUIRED');
    } finally {
      crypto.subtle.decrypt = decrypt;
    }
    expect(rewritten).toBe(true);

    await c.prepareErase(entry.id, entry.title);
    expect((await c.list()).find((e) => e.id === entry.id)?.erasing).toBe(true);
    expect(await rejection(c.put(entry))).toBe('MIRL_WORK_ERASING');
    expect(await rejection(c.select(entry.id))).toBe('MIRL_BOOK_NOT_FOUND');
    await c.finishErase(entry.id);
    expect((await c.list()).map((e) => e.id)).toEqual([live.id]);
    expect(await rejection(c.put({ ...entry, archived: false }))).toBe('MIRL_WORK_ERASING');
    expect(await rejection(c.prepareErase(entry.id, entry.title))).toBe('MIRL_BOOK_NOT_FOUND');
  });

  test('an entry moved under another id does not open', async () => {
    const c = await catalog();
    const a = book();
    await c.put(a);
    c.close();
    const raw = await new Promise<IDBDatabase>((resolve) => {
      const r = indexedDB.open(name);
      r.onsuccess = () => resolve(r.result);
    });
    await new Promise<void>((resolve) => {
      const tx = raw.transaction('books', 'readwrite');
      const s = tx.objectStore('books');
      s.get(a.id).onsuccess = (event) => s.put((event.target as IDBRequest).result, crypto.randomUUID());
      tx.oncomplete = () => resolve();
    });
    raw.close();
    const again = await catalog(true);
    await expect(again.list()).rejects.toThrow(DOMException);
  });
});
