import * as Y from 'yjs';
import { Origin, readWorkView, toMarkdown, type WorkDetails, type WorkView } from '../model';
import { replayUpdates } from '../writer';
import { ArchiveCode, fail, hasCode } from './errors';
import type { ReadArchive } from './read-archive';
import { checkWorkView, withArchivedWork } from './work-check';

/** The work of an archive, at its end or at one of its versions. */
export interface RenderedArchive {
  /** The Markdown form of the work. */
  readonly markdown: string;
  readonly title: string;
  readonly details?: WorkDetails;
}

/**
 * Replays an archive (up to a version's head when `versionId` is given) into a scratch document and
 * renders the work; `MIRL_VERSION_NOT_FOUND` for a version the archive does not hold.
 */
export async function renderArchive(archive: ReadArchive, versionId?: string, signal?: AbortSignal): Promise<RenderedArchive> {
  let updates = archive.data.updates;
  if (versionId !== undefined) {
    const version = archive.data.versions.find((v) => v.id === versionId) ?? fail(ArchiveCode.versionNotFound);
    updates = updates.filter((u) => u.head <= version.head);
  }
  return withArchivedWork(
    updates.map((u) => u.bytes),
    signal,
    (view) => {
      // The end state is what an archive promises; earlier versions only need to read.
      const title = versionId === undefined ? checkWorkView(view) : view.title;
      const rendered: { markdown: string; title: string; details?: WorkDetails } = { markdown: toMarkdown(view), title };
      if (view.details) rendered.details = { ...view.details };
      return rendered;
    },
  );
}

/** The Markdown form of an archive's work at its end, or at a version (`MIRL_VERSION_NOT_FOUND`). */
export async function archiveMarkdown(archive: ReadArchive, versionId?: string, signal?: AbortSignal): Promise<string> {
  return (await renderArchive(archive, versionId, signal)).markdown;
}

/**
 * Replays an archive at its end or at a version into a scratch document and hands `read` the work
 * view and the document, destroyed once `read` settles. The end state is checked as archives are;
 * `MIRL_VERSION_NOT_FOUND` for a version the archive does not hold.
 */
export async function readArchiveMoment<T>(
  archive: ReadArchive,
  versionId: string | undefined,
  signal: AbortSignal | undefined,
  read: (view: WorkView, doc: Y.Doc) => T | Promise<T>,
): Promise<T> {
  let updates = archive.data.updates;
  if (versionId !== undefined) {
    const version = archive.data.versions.find((v) => v.id === versionId) ?? fail(ArchiveCode.versionNotFound);
    updates = updates.filter((u) => u.head <= version.head);
  }
  const doc = new Y.Doc();
  try {
    let view: WorkView;
    try {
      await replayUpdates(doc, updates.map((u) => u.bytes), Origin.recovery, signal);
      view = readWorkView(doc);
      if (versionId === undefined) checkWorkView(view);
    } catch (error) {
      if (signal?.aborted) throw signal.reason;
      if (hasCode(error, ArchiveCode.workCapacity) || hasCode(error, ArchiveCode.invalidArchive)) throw error;
      return fail(ArchiveCode.invalidArchive, error);
    }
    return await read(view, doc);
  } finally {
    doc.destroy();
  }
}
