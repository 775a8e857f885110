/** Fetching one shell file and checking it against the manifest before anyone keeps it. */
import { plainBytes } from '../../base/bytes';
import { sha256Hex } from '../../base/digest';
import { OfflineCode } from './codes';
import type { ShellAsset } from './release';

/** No shell file is larger; a bigger answer is not the release's. */
export const MAX_ASSET_BYTES = 4_194_304;

/** The network as the worker uses it (the real `fetch`, or a stand-in in tests). */
export type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

async function readBounded(response: Response): Promise<Uint8Array> {
  const declared = Number(response.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > MAX_ASSET_BYTES) throw new Error(OfflineCode.integrityFailed);
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  // Read as it comes, so an endless or oversized body stops at the bound instead of filling memory.
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > MAX_ASSET_BYTES) {
      void reader.cancel().catch(() => undefined);
      throw new Error(OfflineCode.integrityFailed);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    bytes.set(c, at);
    at += c.byteLength;
  }
  return bytes;
}

/**
 * Fetches `asset` from `origin` past every cache, without credentials and refusing redirects,
 * and answers the response to store: status 200, the served headers but the length and the
 * encoding (the body is already decoded), and the manifest's content type.
 */
export async function fetchVerifiedAsset(asset: ShellAsset, origin: string, fetchImpl: FetchLike): Promise<Response> {
  let response: Response;
  try {
    response = await fetchImpl(origin + asset.path, { cache: 'no-store', credentials: 'omit', redirect: 'error', mode: 'same-origin' });
  } catch {
    throw new Error(OfflineCode.fetchFailed);
  }
  if (!response.ok || response.type === 'opaque' || response.type === 'opaqueredirect' || response.redirected) {
    throw new Error(OfflineCode.fetchFailed);
  }
  let bytes: Uint8Array;
  try {
    bytes = await readBounded(response);
  } catch (e) {
    throw e instanceof Error && e.message === OfflineCode.integrityFailed ? e : new Error(OfflineCode.fetchFailed);
  }
  if ((await sha256Hex(bytes)) !== asset.sha256) throw new Error(OfflineCode.integrityFailed);
  const headers = new Headers(response.headers);
  headers.delete('content-encoding');
  headers.delete('content-length');
  headers.set('content-type', asset.type);
  return new Response(plainBytes(bytes), { status: 200, headers });
}
