import { setSeriesKind, type StructureKind } from '../model';
import { flushSaved, type Writer } from '../writer';
import { PlanCode } from './errors';

/** The Writer operations a change of structure kind needs. */
export type KindWriter = Pick<Writer, 'doc' | 'changeId' | 'checkpoint' | 'flush' | 'state' | 'error'>;


/**
 * Switches the work's structure kind: keeps a "manual" version first, then
 * refuses with `MIRL_CHANGED_DURING_STRUCTURE` when the work moved or the
 * control went away meanwhile, and finally waits for the change to be saved.
 */
export async function changeStructureKind(
  writer: KindWriter,
  kind: StructureKind,
  texts: { label: string; firstSeason: string },
  stillShown: () => boolean,
): Promise<void> {
  const revision = writer.changeId;
  await writer.checkpoint('manual', texts.label);
  if (!stillShown() || writer.changeId !== revision) throw new Error(PlanCode.changedDuringStructure);
  setSeriesKind(writer.doc, kind, texts.firstSeason);
  await flushSaved(writer);
}
