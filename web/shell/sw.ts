/** Offline worker of the browser edition; the build puts the release manifest in front of it. */
import { startOfflineWorker, type WorkerScopeLike } from './offline/worker';

declare const __MIRL_SHELL_RELEASE__: unknown;

startOfflineWorker(self as unknown as WorkerScopeLike, __MIRL_SHELL_RELEASE__);
