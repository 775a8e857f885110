import type { WorkerLike } from './worker-client';

// The build defines the worker's file name; tests start their own workers.
declare const __MIRL_SEARCH_WORKER__: string | undefined;

/** Starts the search worker of the built page. */
export function startSearchWorker(): WorkerLike {
  if (typeof __MIRL_SEARCH_WORKER__ !== 'string') throw new Error('The search worker is not part of this build.');
  return new Worker(__MIRL_SEARCH_WORKER__, { type: 'module', name: 'search' });
}
