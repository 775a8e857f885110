import { useEffect, useRef } from 'preact/hooks';

/**
 * One operation at a time for a panel section: `start` refuses while one runs, hands the operation a
 * fresh abort signal, and drops its outcome once the section is gone. Leaving the section (another
 * work opened, the panel closed) aborts what runs.
 */
export function useTask(): {
  start<T>(run: (signal: AbortSignal) => Promise<T>, done: (value: T) => void, failed: (error: unknown) => void): boolean;
  abort(): void;
  readonly running: boolean;
} {
  const current = useRef<AbortController | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      current.current?.abort();
    };
  }, []);
  return {
    start(run, done, failed) {
      if (current.current) return false;
      const controller = new AbortController();
      current.current = controller;
      run(controller.signal).then(
        (value) => {
          current.current = null;
          if (alive.current) done(value);
        },
        (error) => {
          current.current = null;
          if (alive.current) failed(error);
        },
      );
      return true;
    },
    abort() {
      current.current?.abort();
    },
    get running() {
      return current.current !== null;
    },
  };
}
