import { useEffect, useRef, useState } from 'preact/hooks';

/**
 * One action at a time for a panel: `start` ignores a second press while one runs, and the
 * outcome is dropped when the panel is gone or the open work changed meanwhile.
 */
export function useAction(activeId: () => string | null | undefined): {
  readonly running: boolean;
  start<T>(run: () => Promise<T>, done: (value: T) => void, failed: (error: unknown) => void): boolean;
} {
  const [running, setRunning] = useState(false);
  const current = useRef(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return {
    running,
    start(run, done, failed) {
      if (current.current) return false;
      current.current = true;
      setRunning(true);
      const work = activeId();
      const settle = (then: () => void) => {
        current.current = false;
        if (!alive.current) return;
        setRunning(false);
        if (activeId() === work) then();
      };
      run().then(
        (value) => settle(() => done(value)),
        (error: unknown) => settle(() => failed(error)),
      );
      return true;
    },
  };
}
