import type { Writer } from '../../writer';
import type { ContributionList } from '../list-contributions';
import { useRecomputed, type Recomputed } from './use-recomputed';

/** Delay after the last change before the contributions are listed again. */
export const CONTRIBUTIONS_DELAY_MS = 200;
/** Delay after the last change before the review is computed again. */
export const REVIEW_DELAY_MS = 250;

/** The verified contributions of the open work, listed again 200 ms after it last changed. */
export function useContributions(writer: Writer): Recomputed<ContributionList> {
  return useRecomputed(writer, CONTRIBUTIONS_DELAY_MS, (signal) => writer.contributions(signal));
}
