/** Changing the active work: the one path every switch, creation and copy goes through. */
import type { CatalogEntry } from '../storage';
import type { Writer } from '../writer';
import type { LibraryCore } from './core';
import { startContinuity, stopContinuity } from './continuity';
import { openBook } from './opening';
import { settled, startProjecting } from './projection';

const noop = () => undefined;

/**
 * Makes `entry` the active work, opening its Writer unless one is given. On any failure the new
 * Writer is closed, the previous work is made active in the catalog again and stays open.
 */
export async function activate(core: LibraryCore, entry: CatalogEntry, given?: Writer): Promise<void> {
  const writer = given ?? (await openBook(core, entry));
  const previousId = core.activeId;
  let stopped = false;
  try {
    core.assertOpen();
    await settled(core);
    core.assertOpen();
    await core.catalog.select(entry.id);
    core.assertOpen();
    // Relay session: the old work's stops here, before its last settle, so that nothing received
    // lands in a Writer being replaced.
    stopped = true;
    await stopContinuity(core);
    await settled(core);
    core.assertOpen();
  } catch (error) {
    writer.close();
    if (previousId !== null && !core.closed) await core.catalog.select(previousId).catch(noop);
    // Relay session: one stopped above starts again here.
    if (stopped && !core.closed) void startContinuity(core);
    throw error;
  }
  core.stopTitles();
  core.writer?.close();
  core.writer = writer;
  core.activeId = entry.id;
  core.pendingImportIds.delete(entry.id);
  if (core.pendingFork?.id === entry.id) core.pendingFork = null;
  startProjecting(core);
  // Relay session: the new work's starts here.
  core.syncError = null;
  void startContinuity(core);
  core.emit();
}
