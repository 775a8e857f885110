/**
 * The offline worker: keeps a verified copy of its release in a cache of its own, answers the
 * shell's files from it, and takes over only when asked and complete.
 */
import { OfflineCode } from './codes';
import { fetchVerifiedAsset, type FetchLike } from './fetch-asset';
import { ACTIVATE_UPDATE, CHECK_SHELL, SHELL_READY, fromOwnWindow, type ShellReadyReply } from './messages';
import { readShellRelease, SHELL_CACHE_PREFIX, shellCacheName, type ShellRelease } from './release';
import { shellAssetFor } from './requests';

/** An event whose work the browser waits for. */
export interface ExtendableEventLike {
  waitUntil(work: Promise<unknown>): void;
}

/** A request for the network the worker sees. */
export interface FetchEventLike extends ExtendableEventLike {
  readonly request: Request;
  respondWith(answer: Promise<Response>): void;
}

/** A message from a page. */
export interface MessageEventLike extends ExtendableEventLike {
  readonly data: unknown;
  readonly origin: string;
  readonly source: { readonly type?: string; readonly url?: string } | null;
  readonly ports: readonly MessagePort[];
}

/** The worker's global scope, as far as this worker uses it. */
export interface WorkerScopeLike {
  readonly location: { readonly origin: string };
  readonly caches: CacheStorage;
  readonly clients: { claim(): Promise<void> };
  fetch: FetchLike;
  skipWaiting(): Promise<void>;
  addEventListener(type: 'install' | 'activate', listener: (event: ExtendableEventLike) => void): void;
  addEventListener(type: 'fetch', listener: (event: FetchEventLike) => void): void;
  addEventListener(type: 'message', listener: (event: MessageEventLike) => void): void;
}

/** Fills a fresh cache for the release; any failure leaves no cache of that name behind. */
export async function installShell(scope: WorkerScopeLike, release: ShellRelease): Promise<void> {
  const name = shellCacheName(release.id);
  try {
    // A cache left by an earlier, interrupted attempt starts again empty.
    await scope.caches.delete(name);
    const cache = await scope.caches.open(name);
    for (const asset of release.assets) {
      await cache.put(asset.path, await fetchVerifiedAsset(asset, scope.location.origin, (u, i) => scope.fetch(u, i)));
    }
  } catch (error) {
    await scope.caches.delete(name).catch(() => undefined);
    throw error;
  }
}

/** Whether the release's cache exists and holds every listed file. */
export async function shellComplete(scope: WorkerScopeLike, release: ShellRelease): Promise<boolean> {
  const name = shellCacheName(release.id);
  try {
    if (!(await scope.caches.has(name))) return false;
    const cache = await scope.caches.open(name);
    for (const asset of release.assets) if (!(await cache.match(asset.path))) return false;
    return true;
  } catch {
    return false;
  }
}

/** Drops the caches of every other release. */
export async function dropOtherShells(scope: WorkerScopeLike, release: ShellRelease): Promise<void> {
  const keep = shellCacheName(release.id);
  for (const name of await scope.caches.keys()) {
    if (name.startsWith(SHELL_CACHE_PREFIX) && name !== keep) await scope.caches.delete(name);
  }
}

function unavailable(): Response {
  return new Response(OfflineCode.shellUnavailable, {
    status: 503,
    headers: { 'content-type': 'text/plain;charset=utf-8', 'cache-control': 'no-store' },
  });
}

/** The answer to a listed file: the cached copy, or a freshly verified one stored for next time. */
export async function answerShellRequest(scope: WorkerScopeLike, release: ShellRelease, path: string): Promise<Response> {
  const asset = release.assets.find((a) => a.path === path);
  if (!asset) return unavailable();
  const name = shellCacheName(release.id);
  try {
    const cached = await (await scope.caches.open(name)).match(asset.path);
    if (cached) return cached;
  } catch {
    /* a broken cache is a miss */
  }
  try {
    const fresh = await fetchVerifiedAsset(asset, scope.location.origin, (u, i) => scope.fetch(u, i));
    try {
      await (await scope.caches.open(name)).put(asset.path, fresh.clone());
    } catch {
      /* answered anyway; the next request fetches again */
    }
    return fresh;
  } catch {
    return unavailable();
  }
}

/**
 * Installs the worker's handlers. A manifest that does not read makes every installation fail,
 * so a broken release never becomes the active one.
 */
export function startOfflineWorker(scope: WorkerScopeLike, manifest: unknown): void {
  let release: ShellRelease | null = null;
  let refusal: Error | null = null;
  try {
    release = readShellRelease(manifest);
  } catch (e) {
    refusal = e instanceof Error ? e : new Error(OfflineCode.invalidRelease);
  }

  scope.addEventListener('install', (event) => {
    event.waitUntil(release ? installShell(scope, release) : Promise.reject(refusal));
  });

  scope.addEventListener('activate', (event) => {
    if (!release) return;
    const current = release;
    event.waitUntil(dropOtherShells(scope, current).then(() => scope.clients.claim()));
  });

  scope.addEventListener('fetch', (event) => {
    if (!release) return;
    const asset = shellAssetFor(event.request, scope.location.origin, release);
    if (asset) event.respondWith(answerShellRequest(scope, release, asset.path));
  });

  scope.addEventListener('message', (event) => {
    if (!release || !fromOwnWindow(event.origin, event.source, scope.location.origin)) return;
    const current = release;
    if (event.data === CHECK_SHELL) {
      const port = event.ports[0];
      if (!port) return;
      event.waitUntil(
        shellComplete(scope, current).then((ready) => {
          const reply: ShellReadyReply = { type: SHELL_READY, ready, id: current.id };
          port.postMessage(reply);
        }),
      );
    } else if (event.data === ACTIVATE_UPDATE) {
      // Only with every file in hand; for the worker already in control skipping is a no-op.
      event.waitUntil(
        shellComplete(scope, current).then((complete) => (complete ? scope.skipWaiting() : undefined)),
      );
    }
  });
}
