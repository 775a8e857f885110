/** Redrawing the panel from the connection controller and the current request. */
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import type { ConnectionController, ConnectionState } from './connection-controller';
import type { AssistanceRequest } from './request';

/** The controller's state, kept current; null without a controller. */
export function useConnection(controller: ConnectionController | null): ConnectionState | null {
  const [state, setState] = useState(controller?.state ?? null);
  useEffect(() => {
    if (!controller) return;
    setState(controller.state);
    const stop = controller.subscribe(() => setState(controller.state));
    // The connection is asked about when it is first shown, not when the page starts.
    void controller.start();
    return stop;
  }, [controller]);
  return state;
}

/** Redraws on every change of `request` (its proposal, its application, its withdrawal). */
export function useRequestChanges(request: AssistanceRequest | null): void {
  const [, setCount] = useState(0);
  // Subscribed as drawn, so no change between drawing and the next paint is missed.
  useLayoutEffect(() => request?.subscribe(() => setCount((n) => n + 1)), [request]);
}
