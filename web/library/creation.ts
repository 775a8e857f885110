/** New works: an empty one from its first titles, or one built from an import draft. */
import * as Y from 'yjs';
import { toBase64Url } from '../base';
import { initializeFromDraft, Limit, readWorkView, type ImportDraft } from '../model';
import { activate } from './activation';
import type { LibraryCore } from './core';
import { encodeNewWork } from './encoding';
import { newEntry } from './entries';
import { LibraryCode, LibraryMessage } from './errors';
import { settled } from './projection';

/** Creates a new work with these titles (each trimmed, 1 to 160 characters) and opens it; returns its id. */
export async function createWork(core: LibraryCore, title: string, chapterTitle: string, sceneTitle: string): Promise<string> {
  const [t, chapter, scene] = [title, chapterTitle, sceneTitle].map((s) => (typeof s === 'string' ? s.trim() : ''));
  if ([t, chapter, scene].some((s) => s === '' || s.length > Limit.title)) throw new Error(LibraryMessage.createTitle);
  await settled(core);
  const entry = newEntry({ title: t, initial: { chapter, scene } });
  await core.catalog.put(entry);
  core.remember(entry);
  await activate(core, entry);
  return entry.id;
}

/** Opens an import draft as a new work; a retry with the same draft reuses its entry. Returns the id. */
export async function importNew(core: LibraryCore, draft: ImportDraft): Promise<string> {
  const reserved = typeof draft === 'object' && draft !== null ? core.importReservations.get(draft) : undefined;
  if (reserved !== undefined && core.pendingImportIds.has(reserved)) {
    const entry = (await core.list()).find((b) => b.id === reserved);
    if (!entry || entry.archived || entry.erasing) throw new Error(LibraryCode.bookNotFound);
    await settled(core);
    await activate(core, entry);
    return entry.id;
  }
  const scratch = new Y.Doc();
  let update: Uint8Array;
  let title: string;
  try {
    initializeFromDraft(scratch, draft);
    title = readWorkView(scratch).title;
    update = encodeNewWork(scratch);
  } finally {
    scratch.destroy();
  }
  await settled(core);
  const entry = newEntry({ title, bootstrap: toBase64Url(update) });
  await core.catalog.put(entry);
  core.remember(entry);
  core.importReservations.set(draft, entry.id);
  core.pendingImportIds.add(entry.id);
  await activate(core, entry);
  return entry.id;
}
