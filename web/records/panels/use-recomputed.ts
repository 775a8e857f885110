import { useEffect, useRef, useState } from 'preact/hooks';

/** A value computed from the open work: the last result kept while the next one is computed. */
export interface Recomputed<T> {
  readonly value?: T;
  readonly computing: boolean;
  readonly failed: boolean;
  /** Computes again now. */
  retry(): void;
}

/** What the hook listens to: a Writer's changes and revision. */
export interface ChangingSource {
  readonly changeId: number;
  subscribe(listener: () => void): () => void;
}

const isChangedDuring = (error: unknown) => error instanceof Error && error.message.startsWith('MIRL_CHANGED_DURING_');

/**
 * Computes `compute` now, and again `delay` ms after the work last changed, cancelling a computation
 * under way. A result that arrives after the work moved is dropped (the next one follows the change).
 */
export function useRecomputed<T>(source: ChangingSource, delay: number, compute: (signal: AbortSignal) => Promise<T>, key: unknown = null): Recomputed<T> {
  const [state, setState] = useState<{ value?: T; computing: boolean; failed: boolean }>({ computing: true, failed: false });
  const run = useRef<() => void>(() => undefined);
  const latest = useRef(compute);
  latest.current = compute;
  useEffect(() => {
    let controller: AbortController | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let seen = source.changeId;
    let alive = true;
    const start = () => {
      controller?.abort();
      const mine = new AbortController();
      controller = mine;
      const revision = source.changeId;
      setState((s) => ({ ...s, computing: true, failed: false }));
      latest.current(mine.signal).then(
        (value) => {
          if (!alive || mine.signal.aborted || source.changeId !== revision) return;
          setState({ value, computing: false, failed: false });
        },
        (error: unknown) => {
          if (!alive || mine.signal.aborted) return;
          if (isChangedDuring(error) || source.changeId !== revision) return;
          setState((s) => ({ ...s, computing: false, failed: true }));
        },
      );
    };
    run.current = start;
    const stop = source.subscribe(() => {
      if (source.changeId === seen) return;
      seen = source.changeId;
      clearTimeout(timer);
      timer = setTimeout(start, delay);
    });
    start();
    return () => {
      alive = false;
      stop();
      clearTimeout(timer);
      controller?.abort();
    };
  }, [source, delay, key]);
  return { ...state, retry: () => run.current() };
}
