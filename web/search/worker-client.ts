/** Talking to a dedicated worker one request at a time. */

/** The part of a `Worker` the page uses; tests hand in their own. */
export type WorkerLike = Pick<Worker, 'postMessage' | 'terminate' | 'addEventListener' | 'removeEventListener'>;

/** The error a cancelled search fails with (its name is "AbortError"). */
export function cancelledError(): Error {
  const error = new Error('The search was cancelled.');
  error.name = 'AbortError';
  return error;
}

/**
 * Posts one message and waits for the worker's next answer, at most
 * `timeoutMs`. Rejects on a worker error, a time-out or a cancellation.
 */
export function askWorker(worker: WorkerLike, message: unknown, timeoutMs: number, signal: AbortSignal): Promise<unknown> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) {
      reject(cancelledError());
      return;
    }
    const done = () => {
      clearTimeout(timer);
      worker.removeEventListener('message', onMessage);
      worker.removeEventListener('error', onError);
      worker.removeEventListener('messageerror', onError);
      signal.removeEventListener('abort', onAbort);
    };
    const onMessage = (event: Event) => {
      done();
      resolve((event as MessageEvent).data);
    };
    const onError = (event: Event) => {
      event.preventDefault?.();
      done();
      reject(new Error('The search worker failed.'));
    };
    const onAbort = () => {
      done();
      reject(cancelledError());
    };
    const timer = setTimeout(() => {
      done();
      reject(new Error('The search worker did not answer in time.'));
    }, timeoutMs);
    worker.addEventListener('message', onMessage);
    worker.addEventListener('error', onError);
    worker.addEventListener('messageerror', onError);
    signal.addEventListener('abort', onAbort);
    try {
      worker.postMessage(message);
    } catch (error) {
      done();
      reject(error);
    }
  });
}
