/** The journal's archive data, read while the work is saved and does not move. */
import type { ArchiveData } from '../storage';
import { WriterCode } from './errors';
import { assertUnchanged } from './guards';
import { assertSaved } from './saved';
import type { WriterJournal } from './types';
import type { Versions } from './versions';
import type { Writer } from './writer';

/** Waits for the versions under way and a save, then reads; `MIRL_CHANGED_DURING_ARCHIVE` when the work moved meanwhile. */
export async function readArchiveData(writer: Writer, journal: WriterJournal, versions: Versions, signal?: AbortSignal): Promise<ArchiveData> {
  const archive = journal.archive;
  if (!archive) throw new Error(WriterCode.archiveUnavailable);
  await versions.idle();
  signal?.throwIfAborted();
  await writer.flush();
  signal?.throwIfAborted();
  assertSaved(writer);
  const r = writer.changeId;
  const data = await archive.read(signal);
  assertUnchanged(writer, r, WriterCode.changedDuringArchive);
  return data;
}
