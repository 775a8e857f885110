/** The session state a workspace keeps for as long as it lives. */
import { useCallback, useEffect, useState } from 'preact/hooks';
import type { SessionState } from './session';

/** The session state with its setters; the details box starts hidden. */
export interface SessionControl extends SessionState {
  setGoal(goal: string): void;
  /** Whether the counter's details box is shown. */
  open: boolean;
  setOpen(open: boolean): void;
}

/**
 * Starts a session with the work's word count as the baseline and now as the
 * start; call it in the workspace, so a rebuilt workspace starts afresh.
 */
export function useSession(workWords: number): SessionControl {
  const [start] = useState(() => ({ baseline: workWords, started: Date.now() }));
  const [goal, setGoalState] = useState('');
  const [open, setOpenState] = useState(false);
  const setGoal = useCallback((g: string) => setGoalState(g), []);
  const setOpen = useCallback((o: boolean) => setOpenState(o), []);
  return { ...start, goal, setGoal, open, setOpen };
}

const CLOCK_MS = 60_000;

/** The current time, refreshed every minute. */
export function useMinuteClock(): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(id);
  }, []);
  return now;
}
