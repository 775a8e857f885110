/** Waiting until a Writer is saved, or failing with why it is not. */
import { WriterCode } from './errors';
import type { SaveState } from './types';

/** What these helpers use of a Writer. */
export interface SavingWriter {
  readonly state: SaveState;
  readonly error: unknown;
  flush(): Promise<void>;
  settle(): Promise<void>;
}

/** Fails with the save error, or `MIRL_WORK_NOT_SAVED`, unless the Writer is "saved" now. */
export function assertSaved(writer: Pick<SavingWriter, 'state' | 'error'>): void {
  if (writer.state !== 'saved') throw writer.error ?? new Error(WriterCode.workNotSaved);
}

/** Flushes; not "saved" afterwards fails with the save error, or `MIRL_WORK_NOT_SAVED`. */
export async function flushSaved(writer: Pick<SavingWriter, 'state' | 'error' | 'flush'>): Promise<void> {
  await writer.flush();
  assertSaved(writer);
}

/** Settles every queue; not "saved" afterwards fails with the save error, or `MIRL_WORK_NOT_SAVED`. */
export async function settleSaved(writer: Pick<SavingWriter, 'state' | 'error' | 'settle'>): Promise<void> {
  await writer.settle();
  assertSaved(writer);
}
