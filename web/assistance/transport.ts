/** How the client's HTTP requests reach the assistance host: the page's own origin, or the desktop host. */
import type { ActionForm } from './actions';

/** Extra facts of one call that only the desktop host's relay uses. */
export interface CallOptions {
  /** The request id of the call (fresh for every call). */
  readonly requestId: string;
  /** A "connection" that may start a new launch of a failed assistance host. */
  readonly recover: boolean;
}

/** A way to send the contract's requests. */
export interface AssistanceTransport {
  /** "web": HTTP to the serving origin; "native": the desktop host's commands. */
  readonly kind: 'web' | 'native';
  /** Sends one request built by the client; answers the HTTP answer. */
  send(path: string, init: RequestInit, options: CallOptions): Promise<Response>;
  /** Native only: opens the authorization of a "connect" call in the system browser. */
  openAuthorization?(requestId: string): Promise<void>;
  /** Native only: asks the desktop host to stop a call under way. */
  cancel?(requestId: string): Promise<void>;
}

/** The request options every call of the contract is sent with. */
export function requestInit(action: ActionForm, csrf: string | null, body: string | null, signal: AbortSignal): RequestInit {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (action.method === 'POST') {
    headers['Content-Type'] = 'application/json';
    if (csrf !== null) headers['x-mirl-assistance'] = csrf;
  }
  return {
    method: action.method,
    headers,
    ...(action.method === 'POST' && body !== null ? { body } : {}),
    mode: 'same-origin',
    credentials: 'omit',
    redirect: 'error',
    cache: 'no-store',
    referrerPolicy: 'no-referrer',
    signal,
  };
}

/** Sends to the page's own origin: the browser edition's server answers the contract there. */
export function webTransport(fetcher: typeof fetch = (input, init) => fetch(input, init)): AssistanceTransport {
  return {
    kind: 'web',
    send: (path, init) => fetcher(path, init),
  };
}
