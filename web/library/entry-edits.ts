/** Changes to an entry that leave the active work in place: its details, and setting it aside. */
import { isClean, isCleanTitle, Limit, Origin, renameWork, setDetails } from '../model';
import { settleSaved } from '../writer';
import type { LibraryCore } from './core';
import { LibraryCode } from './errors';
import { openBook } from './opening';
import type { DetailsInput } from './options';
import { projectBook, settled } from './projection';

/** Throws `MIRL_INVALID_WORK_DETAILS` unless the title is a clean title and author and summary are clean and within their limits. */
export function checkDetailsInput(input: unknown): DetailsInput {
  const { title, author, summary } = (input ?? {}) as Partial<DetailsInput>;
  if (
    !isCleanTitle(title) ||
    typeof author !== 'string' ||
    author.length > Limit.author ||
    !isClean(author) ||
    typeof summary !== 'string' ||
    summary.length > Limit.summary ||
    !isClean(summary)
  ) {
    throw new Error(LibraryCode.invalidDetails);
  }
  return { title, author, summary };
}

/** Writes a work's title, author and summary (trimmed), in the work and then in its entry. Archived works too. */
export async function updateDetails(core: LibraryCore, id: string, input: DetailsInput): Promise<void> {
  await settled(core);
  const entry = (await core.list()).find((b) => b.id === id);
  if (!entry || entry.erasing) throw new Error(LibraryCode.bookNotFound);
  const own = id === core.activeId && core.writer ? null : await openBook(core, entry);
  const writer = own ?? core.writer!;
  try {
    const t = input.title.trim();
    writer.doc.transact(() => {
      if (writer.work.title !== t) renameWork(writer.doc, t);
      setDetails(writer.doc, { author: input.author.trim(), summary: input.summary.trim() });
    }, Origin.details);
    await settleSaved(writer);
    await projectBook(core, core.books.find((b) => b.id === id) ?? entry, writer);
  } finally {
    own?.close();
  }
}

/** Sets a work aside (or returns it to the library). The active work cannot be archived. */
export async function setArchived(core: LibraryCore, id: string, archived: boolean): Promise<void> {
  if (id === core.activeId) throw new Error(LibraryCode.cannotArchiveCurrent);
  const entry = (await core.list()).find((b) => b.id === id);
  if (!entry || entry.erasing) throw new Error(LibraryCode.bookNotFound);
  const next = { ...entry, archived: archived === true };
  await core.catalog.put(next);
  core.remember(next);
}
