import { syncFail, SyncError } from './errors';

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * The relay address rule: a `wss:` URL, or `ws:` on this machine only, with no user name,
 * password, query or fragment; anything else is `MIRL_INSECURE_RELAY`. Answers the address.
 */
export function validateRelayAddress(address: unknown): string {
  if (typeof address !== 'string') syncFail(SyncError.insecureRelay);
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    syncFail(SyncError.insecureRelay);
  }
  // An empty "?" or "#" parses away to nothing; refusing the characters catches those too.
  if (url.username !== '' || url.password !== '' || url.search !== '' || url.hash !== '' || /[?#]/.test(address)) {
    syncFail(SyncError.insecureRelay);
  }
  if (url.protocol === 'wss:') return address;
  if (url.protocol === 'ws:' && LOOPBACK.has(url.hostname)) return address;
  syncFail(SyncError.insecureRelay);
}

/** The room address: the relay address without one trailing "/", then "/" and the room. */
export function roomAddress(relay: string, room: string): string {
  return `${relay.endsWith('/') ? relay.slice(0, -1) : relay}/${room}`;
}
