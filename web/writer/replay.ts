import * as Y from 'yjs';

/** Bounds of one replay batch: merging more at once turns super-linear in Yjs. */
export const REPLAY_BATCH_UPDATES = 64;
export const REPLAY_BATCH_BYTES = 262_144;
/** Work done between two yields to the event loop while replaying. */
export const REPLAY_SLICE_MS = 8;

/** Gives the event loop one turn; a message is not clamped like a nested timer. */
export function yieldToEventLoop(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Splits updates into batches of at most 64 updates and 256 KiB, each holding at least one update. */
export function replayBatches(updates: readonly Uint8Array[]): Uint8Array[][] {
  const batches: Uint8Array[][] = [];
  let batch: Uint8Array[] = [];
  let size = 0;
  for (const update of updates) {
    if (batch.length > 0 && (batch.length === REPLAY_BATCH_UPDATES || size + update.length > REPLAY_BATCH_BYTES)) {
      batches.push(batch);
      batch = [];
      size = 0;
    }
    batch.push(update);
    size += update.length;
  }
  if (batch.length > 0) batches.push(batch);
  return batches;
}

/**
 * Applies stored updates to `doc` under `origin`, batch by batch, yielding to the event loop
 * at least every 8 ms of work and testing `signal` after each yield.
 */
export async function replayUpdates(doc: Y.Doc, updates: readonly Uint8Array[], origin: string, signal?: AbortSignal): Promise<void> {
  signal?.throwIfAborted();
  const batches = replayBatches(updates);
  let pausedAt = performance.now();
  for (let i = 0; i < batches.length; i++) {
    const batch = batches[i];
    Y.applyUpdate(doc, batch.length === 1 ? batch[0] : Y.mergeUpdates(batch), origin);
    if (i + 1 < batches.length && performance.now() - pausedAt >= REPLAY_SLICE_MS) {
      await yieldToEventLoop();
      signal?.throwIfAborted();
      pausedAt = performance.now();
    }
  }
}

/** Merges any number of updates into one, in bounded groups so that merging stays near linear. */
export function mergeBounded(updates: readonly Uint8Array[]): Uint8Array {
  let level: readonly Uint8Array[] = updates;
  while (level.length > 1) {
    const next: Uint8Array[] = [];
    for (let i = 0; i < level.length; i += REPLAY_BATCH_UPDATES) {
      const group = level.slice(i, i + REPLAY_BATCH_UPDATES);
      next.push(group.length === 1 ? group[0] : Y.mergeUpdates(group));
    }
    level = next;
  }
  return level[0] ?? Y.mergeUpdates([]);
}
