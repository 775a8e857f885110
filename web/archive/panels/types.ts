import type { ReadArchive } from '../read-archive';
import type { ReadWorkshop } from '../read-workshop';
import type { WrittenArchive } from '../write-archive';
import type { WrittenWorkshop } from '../write-workshop';

/** The Library operations the copy panels run. */
export interface CopyLibrary {
  exportArchive(signal: AbortSignal): Promise<WrittenArchive>;
  exportWorkshop(signal: AbortSignal): Promise<WrittenWorkshop>;
  /** Adds a read work archive (or finds it already added); resolves with the work's id. */
  restoreArchive(archive: ReadArchive): Promise<string>;
  /** Adds the works of a read library copy; resolves with the number added. */
  restoreWorkshop(workshop: ReadWorkshop, signal: AbortSignal): Promise<number>;
}

/** Saves a prepared copy under its file name; false when it was not handed over. */
export type SaveCopy = (bytes: Uint8Array, fileName: string) => Promise<boolean>;
