/** The catalog keeps each work's title and details equal to the work's own. */
import type * as Y from 'yjs';
import { WorkKey, workMap, type WorkDetails, type WorkView } from '../model';
import type { CatalogEntry } from '../storage';
import { settleSaved, type Writer } from '../writer';
import type { LibraryCore } from './core';
import { withoutErasing } from './entries';

/** The projected fields of a work: [title, author, summary, language]. */
function projection(title: unknown, details: WorkDetails | undefined): string {
  return JSON.stringify([title, details?.author ?? null, details?.summary ?? null, details?.language ?? null]);
}

// Cheap to compute on every save: the raw keys, without reading the whole work.
function rawProjection(doc: Y.Doc): string {
  const work = workMap(doc);
  const get = (key: string) => (work.has(key) ? work.get(key) : null);
  return JSON.stringify([get(WorkKey.title), get(WorkKey.author), get(WorkKey.summary), get(WorkKey.language)]);
}

/** Stores the work's title and details in its entry when they differ; a failure sets `catalogError`. */
export async function projectBook(core: LibraryCore, entry: CatalogEntry, writer: Writer): Promise<CatalogEntry> {
  const view: WorkView = writer.work;
  if (projection(entry.title, entry.details) === projection(view.title, view.details)) return entry;
  const { details: _details, ...rest } = withoutErasing(entry);
  const next: CatalogEntry = view.details ? { ...rest, title: view.title, details: { ...view.details } } : { ...rest, title: view.title };
  try {
    await core.catalog.put(next);
  } catch (error) {
    core.catalogError = error;
    core.emit();
    throw error;
  }
  core.catalogError = null;
  core.remember(entry.erasing ? { ...next, erasing: true } : next);
  core.emit();
  return next;
}

/**
 * Follows the active work: whenever its Writer is saved and its title or details changed, a store
 * of its entry is queued; a failure forgets what was projected so that the next change retries.
 */
export function startProjecting(core: LibraryCore): void {
  core.stopTitles();
  const writer = core.writer;
  const id = core.activeId;
  if (!writer || id === null) return;
  let last: string | null = null;
  const check = () => {
    if (writer.state !== 'saved' || writer.closed) return;
    const now = rawProjection(writer.doc);
    if (now === last) return;
    last = now;
    core.titleQueue = core.titleQueue.then(async () => {
      const entry = core.books.find((b) => b.id === id);
      if (!entry || writer.closed) return;
      try {
        await projectBook(core, entry, writer);
      } catch {
        last = null;
      }
    });
  };
  const unsubscribe = writer.subscribe(check);
  core.stopTitles = () => {
    unsubscribe();
    core.stopTitles = () => undefined;
  };
  check();
}

/** Settles the active Writer (its save error, or `MIRL_WORK_NOT_SAVED`, when not saved), then the title queue. */
export async function settled(core: LibraryCore): Promise<void> {
  const writer = core.writer;
  if (writer) await settleSaved(writer);
  await core.titleQueue;
}
