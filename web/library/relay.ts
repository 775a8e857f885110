import { LibraryCode } from './errors';

/** Where the page runs, as far as the relay choice is concerned. */
export interface RelaySetting {
  /** The page runs inside the desktop host. */
  readonly packaged: boolean;
  /** The relay address the host publishes (packaged mode only). */
  readonly nativeRelay?: unknown;
  /** The page's own location (browser edition). */
  readonly location?: { readonly protocol: string; readonly host: string };
}

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * The host's relay address, accepted only in the one form the host is built with: a normalised
 * "wss:" URL on a plain https origin, path "/relay", no credentials, query or fragment.
 */
export function nativeRelayEndpoint(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.protocol !== 'wss:' || url.username !== '' || url.password !== '' || url.pathname !== '/relay') return null;
  // An empty "?" or "#" parses away to nothing; refusing the characters catches those too.
  if (value.includes('?') || value.includes('#') || url.href !== value) return null;
  const origin = `https://${url.host}`;
  try {
    if (new URL(origin).origin !== origin) return null;
  } catch {
    return null;
  }
  return value;
}

/**
 * Refuses an unencrypted relay anywhere but on this machine (`MIRL_INSECURE_RELAY`); null passes.
 */
export function checkRelayEndpoint(endpoint: string | null): string | null {
  if (endpoint === null) return null;
  const url = new URL(endpoint);
  if (url.protocol === 'ws:' && !LOOPBACK.has(url.hostname)) throw new Error(LibraryCode.insecureRelay);
  if (url.protocol !== 'ws:' && url.protocol !== 'wss:') throw new Error(LibraryCode.insecureRelay);
  return endpoint;
}

/**
 * The relay endpoint of this page: the host's address in packaged mode (or none), else the page's
 * own host with path "/relay", "wss:" under https and "ws:" otherwise.
 */
export function chooseRelayEndpoint(setting: RelaySetting): string | null {
  if (setting.packaged) return nativeRelayEndpoint(setting.nativeRelay);
  const location = setting.location;
  if (!location || location.host === '') return null;
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  return checkRelayEndpoint(`${scheme}//${location.host}/relay`);
}
