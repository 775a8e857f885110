/** The message for a capacity or archive-size refusal, by where it arose. */
import { CAPACITY_MESSAGES, type CapacityContext } from '../model';
import type { Language } from './preferences';

/** Answers the context's message, or nothing for errors it does not describe. */
export function capacityMessage(error: unknown, language: Language, context: CapacityContext): string | null {
  const code = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const archiveContext = context === 'archive' || context === 'archiveOpen';
  if (code === 'MIRL_WORK_CAPACITY' || (archiveContext && (code === 'MIRL_ARCHIVE_TOO_LARGE' || code === 'MIRL_WORKSHOP_TOO_LARGE')))
    return CAPACITY_MESSAGES[context][language];
  return null;
}
