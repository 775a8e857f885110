/** Erasing an archived work from this device: confirmed by its exact title, finished even after an interruption. */
import type { CatalogEntry } from '../storage';
import type { LibraryCore } from './core';
import { LibraryCode } from './errors';
import { settled } from './projection';

/** Finishes a confirmed erasure: the work database, then the catalog entry. */
export async function finishErasure(core: LibraryCore, entry: CatalogEntry): Promise<void> {
  if (!entry.archived || !entry.erasing || !core.eraser) throw new Error(LibraryCode.eraseUnavailable);
  await core.eraser(entry.legacy ? null : entry.id);
  await core.catalog.finishErase(entry.id);
  await core.list();
}

/** Erases an archived work once its exact title was typed (the Catalog checks the title). */
export async function eraseArchived(core: LibraryCore, id: string, typedTitle: string): Promise<void> {
  if (!core.eraser) throw new Error(LibraryCode.eraseUnavailable);
  await settled(core);
  if (id === core.activeId) throw new Error(LibraryCode.eraseConfirmationRequired);
  await core.catalog.prepareErase(id, typedTitle);
  const entry = (await core.list()).find((b) => b.id === id);
  if (!entry?.erasing) throw new Error(LibraryCode.bookNotFound);
  core.emit();
  await finishErasure(core, entry);
}
