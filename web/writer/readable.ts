import type { WorkView } from '../model';

/** The work as read now, or null when the live document does not read as a work. */
export function readableWork(writer: { readonly work: WorkView }): WorkView | null {
  try {
    return writer.work;
  } catch {
    return null;
  }
}
