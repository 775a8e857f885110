/** Which requests the offline worker answers from its cache. */
import type { ShellAsset, ShellRelease } from './release';

/** The parts of a request the worker decides on. */
export interface ShellRequest {
  readonly method: string;
  readonly url: string;
}

/**
 * The listed asset a request asks for, or null when the request is left to the network: only
 * GET of the worker's own origin, without query or fragment, for a listed path ("/" is the page).
 */
export function shellAssetFor(request: ShellRequest, origin: string, release: ShellRelease): ShellAsset | null {
  if (request.method !== 'GET') return null;
  let url: URL;
  try {
    url = new URL(request.url);
  } catch {
    return null;
  }
  // `search` and `hash` are empty for a bare "?" or "#", so the raw text is checked too.
  if (url.origin !== origin || url.search || url.hash || /[?#]/.test(request.url)) return null;
  const path = url.pathname === '/' ? '/index.html' : url.pathname;
  return release.assets.find((a) => a.path === path) ?? null;
}
