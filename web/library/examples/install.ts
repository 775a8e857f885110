/** Installing the example works: once per device, and kept up to date while untouched. */
import * as Y from 'yjs';
import { toBase64Url } from '../../base';
import { initializeFromDraft, Origin, readWorkView, setDetails, type ImportDraft, type WorkDetails } from '../../model';
import { settleSaved } from '../../writer';
import type { LibraryCore } from '../core';
import { encodeNewWork } from '../encoding';
import { newEntry } from '../entries';
import { openBook } from '../opening';
import { projectBook } from '../projection';
import { NOVELLA_EXAMPLE, type BundledExample } from './load';
import { upgradeEarlierNovella } from './migration';

/** Builds an example work in a scratch document: the draft and its details, one transaction. */
export function buildExampleWork(draft: ImportDraft, details: WorkDetails): { update: Uint8Array; view: { title: string; details?: WorkDetails } } {
  const doc = new Y.Doc();
  try {
    doc.transact(() => {
      initializeFromDraft(doc, draft);
      setDetails(doc, details);
    }, Origin.initialize);
    const view = readWorkView(doc);
    return { update: encodeNewWork(doc), view: { title: view.title, details: view.details } };
  } finally {
    doc.destroy();
  }
}

/** The example's details the work lacks (fields present in the work are kept, even empty). */
export function missingDetails(work: WorkDetails | undefined, example: WorkDetails): WorkDetails | null {
  const missing: { -readonly [K in keyof WorkDetails]: WorkDetails[K] } = {};
  if (work?.author === undefined && example.author !== undefined) missing.author = example.author;
  if (work?.summary === undefined && example.summary !== undefined) missing.summary = example.summary;
  if (work?.language === undefined && example.language !== undefined) missing.language = example.language;
  return Object.keys(missing).length > 0 ? missing : null;
}

/**
 * Installs one example work unless this device already holds it (or held it: an erased
 * example's reservation stays), then brings an untouched earlier novella layout up to date and
 * writes the details the work lacks.
 */
export async function installBundledExample(core: LibraryCore, example: BundledExample): Promise<void> {
  let draft: ImportDraft | null = null;
  if (!(await core.list()).some((b) => b.example === example.id)) {
    draft = await example.load();
    const { update, view } = buildExampleWork(draft, example.details);
    await core.catalog.reserveExample(newEntry({ title: view.title, bootstrap: toBase64Url(update), example: example.id, details: view.details }));
    await core.list();
  }
  const entry = core.books.find((b) => b.example === example.id);
  if (!entry || entry.archived || entry.erasing || entry.channel !== undefined) return;
  const own = entry.id === core.activeId && core.writer ? null : await openBook(core, entry);
  const writer = own ?? core.writer!;
  try {
    if (example.id === NOVELLA_EXAMPLE.id) await upgradeEarlierNovella(writer, async () => (draft ??= await example.load()));
    const missing = missingDetails(writer.work.details, example.details);
    if (missing) {
      setDetails(writer.doc, missing);
      await settleSaved(writer);
    }
    await projectBook(core, core.books.find((b) => b.id === entry.id) ?? entry, writer);
  } finally {
    own?.close();
  }
}

/** Installs every example of this Library; the first failure is kept in `exampleError`. */
export async function installExamples(core: LibraryCore): Promise<void> {
  let failure: unknown = null;
  for (const example of core.examples) {
    try {
      await installBundledExample(core, example);
    } catch (error) {
      failure ??= error;
    }
  }
  core.exampleError = failure;
  core.emit();
}
