import type { Language } from '../base';
import { capacityMessage } from '../model';

/** The "change" capacity message for a capacity refusal, else `fallback`. */
export function refusalText(error: unknown, language: Language, fallback: string): string {
  return capacityMessage(error, language, 'change') ?? fallback;
}
