/** Running one comparison in its own worker. */
import { checkComparisonReply } from './check-reply';
import { COMPARISON_TIMEOUT_MS } from './limits';
import type { ComparisonRequest, ComparisonResult } from './protocol';

/** The part of a `Worker` a comparison uses; tests hand in their own. */
export type ComparisonWorker = Pick<Worker, 'postMessage' | 'terminate' | 'addEventListener'>;

/** Errors callers tell apart. */
export const ComparisonCode = {
  cancelled: 'MIRL_COMPARISON_CANCELLED',
  unavailable: 'MIRL_COMPARISON_UNAVAILABLE',
} as const;

/** How a comparison reaches its worker; tests replace both. */
export interface ComparisonOptions {
  readonly startWorker?: () => ComparisonWorker;
  readonly timeoutMs?: number;
}

// The build defines the worker's file name; tests start their own workers.
declare const __MIRL_DIFFERENCE_WORKER__: string | undefined;

/** Starts the comparison worker of the built page. */
export function startComparisonWorker(): ComparisonWorker {
  if (typeof __MIRL_DIFFERENCE_WORKER__ !== 'string') throw new Error('The comparison worker is not part of this build.');
  return new Worker(__MIRL_DIFFERENCE_WORKER__, { type: 'module', name: 'difference' });
}

/**
 * Compares two texts in a worker started for this request alone and
 * terminated in every case. Answers the checked result; fails with
 * MIRL_COMPARISON_CANCELLED when already cancelled, else
 * MIRL_COMPARISON_UNAVAILABLE for a cancellation, a time-out, a worker error
 * or a reply that does not rebuild both texts.
 */
export function runComparison(before: string, after: string, signal: AbortSignal, options: ComparisonOptions = {}): Promise<ComparisonResult> {
  if (signal.aborted) return Promise.reject(new Error(ComparisonCode.cancelled));
  return new Promise((resolve, reject) => {
    let worker: ComparisonWorker;
    try {
      worker = (options.startWorker ?? startComparisonWorker)();
    } catch {
      reject(new Error(ComparisonCode.unavailable));
      return;
    }
    let settled = false;
    const finish = (result: ComparisonResult | null) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      signal.removeEventListener('abort', onAbort);
      worker.terminate();
      if (result) resolve(result);
      else reject(new Error(ComparisonCode.unavailable));
    };
    const onAbort = () => finish(null);
    const timer = setTimeout(() => finish(null), options.timeoutMs ?? COMPARISON_TIMEOUT_MS);
    signal.addEventListener('abort', onAbort);
    worker.addEventListener('message', (event) => finish(checkComparisonReply((event as MessageEvent).data, before, after)));
    worker.addEventListener('error', (event) => {
      event.preventDefault();
      finish(null);
    });
    worker.addEventListener('messageerror', () => finish(null));
    const request: ComparisonRequest = { version: 1, before, after };
    try {
      worker.postMessage(request);
    } catch {
      finish(null);
    }
  });
}
