/** The separate copy of a shared work, opened as a new unshared work. */
import { toBase64Url } from '../base';
import { isCleanTitle } from '../model';
import { WriterCode } from '../writer';
import { activate } from './activation';
import type { LibraryCore } from './core';
import { newEntry } from './entries';
import { LibraryCode } from './errors';
import { settled } from './projection';
import { buildSeparateCopy } from './separate-copy';

/** Makes an independent, unshared copy of the active shared work and opens it; returns its id. */
export async function forkWork(core: LibraryCore, title: string): Promise<string> {
  const source = core.activeEntry;
  const writer = core.writer;
  if (!source || !writer || source.channel === undefined) throw new Error(LibraryCode.forkNotShared);
  if (writer.state !== 'saved') throw new Error(WriterCode.workNotSaved);
  if (!isCleanTitle(title)) throw new Error(LibraryCode.invalidFork);
  const t = title.trim();
  const pending = core.pendingFork;
  if (pending && pending.sourceId === source.id && pending.title === t) {
    const entry = core.books.find((b) => b.id === pending.id);
    if (entry && !entry.archived && !entry.erasing) {
      await settled(core);
      await activate(core, entry);
      return entry.id;
    }
  }
  const { update, details } = buildSeparateCopy(writer.doc, t);
  await settled(core);
  core.assertOpen();
  const entry = newEntry({ title: t, bootstrap: toBase64Url(update), details });
  await core.catalog.put(entry);
  core.remember(entry);
  core.pendingFork = { sourceId: source.id, title: t, id: entry.id };
  await activate(core, entry);
  return entry.id;
}
