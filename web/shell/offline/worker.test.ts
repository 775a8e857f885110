import { createHash } from 'node:crypto';
import { OfflineCode } from './codes';
import { fetchVerifiedAsset, MAX_ASSET_BYTES } from './fetch-asset';
import type { ShellAsset } from './release';
import { MemoryCaches, releaseOf } from './testing/fakes';
import { answerShellRequest, installShell, startOfflineWorker, type WorkerScopeLike } from './worker';

const ORIGIN = 'http://127.0.0.1:8080';
const hex = (text: string) => createHash('sha256').update(text).digest('hex');
const FILES: Record<string, string> = {
  '/index.html': '<!doctype html><p>page</p>',
  '/manifest.webmanifest': '{"name":"Mirl"}',
  '/chunk-a.js': 'export const a = 1;',
};
const asset = (path: string): ShellAsset => ({ path, sha256: hex(FILES[path]), type: path.endsWith('.js') ? 'text/javascript;charset=utf-8' : 'text/html;charset=utf-8' });
const RELEASE = releaseOf(Object.keys(FILES).map(asset));

/** A server that answers the files above; `change` replaces what one path serves. */
function network(change: Record<string, () => Response> = {}) {
  const seen: { url: string; init: RequestInit }[] = [];
  const fetch = async (url: string, init: RequestInit) => {
    seen.push({ url, init });
    const path = new URL(url).pathname;
    if (change[path]) return change[path]();
    if (!(path in FILES)) return new Response('missing', { status: 404 });
    return new Response(FILES[path], { headers: { 'content-type': 'application/octet-stream', 'content-encoding': 'br', 'content-length': '9', 'content-security-policy': "default-src 'self'" } });
  };
  return { fetch, seen };
}

function scope(fetch: WorkerScopeLike['fetch']) {
  const caches = new MemoryCaches();
  const listeners = new Map<string, (event: never) => void>();
  let skipped = 0;
  const s: WorkerScopeLike = {
    location: { origin: ORIGIN },
    caches: caches as unknown as CacheStorage,
    clients: { claim: async () => undefined },
    fetch,
    skipWaiting: async () => void skipped++,
    addEventListener: ((type: string, listener: (event: never) => void) => listeners.set(type, listener)) as WorkerScopeLike['addEventListener'],
  };
  /** Dispatches an event and waits for the work it hands over. */
  const dispatch = async (type: string, fields: Record<string, unknown> = {}) => {
    const work: Promise<unknown>[] = [];
    let answer: Promise<Response> | null = null;
    listeners.get(type)!({ waitUntil: (p: Promise<unknown>) => work.push(p), respondWith: (p: Promise<Response>) => (answer = p), ...fields } as never);
    await Promise.all(work);
    return answer as Promise<Response> | null;
  };
  return { s, caches, dispatch, skipped: () => skipped };
}

describe('fetching one shell file', () => {
  test('the stored answer is 200 with the served headers, less length and encoding, and the manifest type', async () => {
    const { fetch, seen } = network();
    const stored = await fetchVerifiedAsset(asset('/chunk-a.js'), ORIGIN, fetch);
    expect(stored.status).toBe(200);
    expect(stored.headers.get('content-type')).toBe('text/javascript;charset=utf-8');
    expect(stored.headers.get('content-encoding')).toBeNull();
    expect(stored.headers.get('content-length')).toBeNull();
    expect(stored.headers.get('content-security-policy')).toBe("default-src 'self'");
    expect(await stored.text()).toBe(FILES['/chunk-a.js']);
    expect(seen[0]).toEqual({ url: `${ORIGIN}/chunk-a.js`, init: { cache: 'no-store', credentials: 'omit', redirect: 'error', mode: 'same-origin' } });
  });

  const big = () => new Response(new ReadableStream({ pull: (c) => c.enqueue(new Uint8Array(1 << 20)) }));
  test.each<[string, () => Response | Promise<Response>, string]>([
    ['a 404', () => new Response('x', { status: 404 }), OfflineCode.fetchFailed],
    ['a network failure', () => Promise.reject(new TypeError('offline')), OfflineCode.fetchFailed],
    ['an opaque answer', () => ({ ok: true, type: 'opaque', headers: new Headers() }) as Response, OfflineCode.fetchFailed],
    ['a followed redirect', () => Object.defineProperty(new Response(FILES['/chunk-a.js']), 'redirected', { value: true }), OfflineCode.fetchFailed],
    ['other bytes', () => new Response('export const a = 2;'), OfflineCode.integrityFailed],
    ['an endless body', big, OfflineCode.integrityFailed],
    ['a declared length over the bound', () => new Response('x', { headers: { 'content-length': String(MAX_ASSET_BYTES + 1) } }), OfflineCode.integrityFailed],
  ])('%s fails', async (_, answer, code) => {
    await expect(fetchVerifiedAsset(asset('/chunk-a.js'), ORIGIN, async () => answer())).rejects.toThrow(code);
  });
});

describe('the offline worker', () => {
  test('installation keeps every listed file; one file with another digest leaves no cache of that release', async () => {
    const good = scope(network().fetch);
    await installShell(good.s, RELEASE);
    expect([...good.caches.stores.get(`mirl-shell-v1-${RELEASE.id}`)!.keys()]).toEqual(Object.keys(FILES));

    const bad = scope(network({ '/chunk-a.js': () => new Response('tampered') }).fetch);
    await expect(installShell(bad.s, RELEASE)).rejects.toThrow(OfflineCode.integrityFailed);
    expect(await bad.caches.keys()).toEqual([]);
  });

  test('a manifest that does not read fails every installation', async () => {
    const w = scope(network().fetch);
    startOfflineWorker(w.s, { ...RELEASE, version: 2 });
    await expect(w.dispatch('install')).rejects.toThrow(OfflineCode.invalidRelease);
    expect(await w.caches.keys()).toEqual([]);
  });

  test('activation drops the other releases’ caches and keeps foreign ones', async () => {
    const w = scope(network().fetch);
    startOfflineWorker(w.s, RELEASE);
    await w.dispatch('install');
    await w.caches.open(`mirl-shell-v1-${'b'.repeat(64)}`);
    await w.caches.open('someone-else');
    await w.dispatch('activate');
    expect((await w.caches.keys()).sort()).toEqual([`mirl-shell-v1-${RELEASE.id}`, 'someone-else']);
  });

  test('a missed file is fetched, verified and kept; when that fails the answer is the plain 503', async () => {
    let online = true;
    const { fetch } = network();
    const w = scope((url, init) => (online ? fetch(url, init) : Promise.reject(new TypeError('offline'))));
    const first = await answerShellRequest(w.s, RELEASE, '/index.html');
    expect(await first.text()).toBe(FILES['/index.html']);
    online = false;
    expect(await (await answerShellRequest(w.s, RELEASE, '/index.html')).text()).toBe(FILES['/index.html']);
    const missing = await answerShellRequest(w.s, RELEASE, '/chunk-a.js');
    expect(missing.status).toBe(503);
    expect(missing.headers.get('cache-control')).toBe('no-store');
    expect(await missing.text()).toBe('MIRL_OFFLINE_SHELL_UNAVAILABLE');
  });

  test('requests outside the shell are left to the network', async () => {
    const w = scope(network().fetch);
    startOfflineWorker(w.s, RELEASE);
    const ask = (method: string, path: string) => w.dispatch('fetch', { request: new Request(ORIGIN + path, { method }) });
    expect(await ask('GET', '/')).not.toBeNull();
    expect(await ask('GET', '/?v=2')).toBeNull();
    expect(await ask('POST', '/index.html')).toBeNull();
    expect(await ask('GET', '/relay/room')).toBeNull();
  });

  test('CHECK_SHELL answers on its port; ACTIVATE_UPDATE takes over only with a complete cache and from an own window', async () => {
    const w = scope(network().fetch);
    startOfflineWorker(w.s, RELEASE);
    const own = { type: 'window', url: `${ORIGIN}/` };
    const check = async (source = own, origin = ORIGIN) => {
      const replies: unknown[] = [];
      await w.dispatch('message', { data: 'CHECK_SHELL', origin, source, ports: [{ postMessage: (m: unknown) => replies.push(m) }] });
      return replies;
    };
    expect(await check()).toEqual([{ type: 'SHELL_READY', ready: false, id: RELEASE.id }]);
    await w.dispatch('install');
    expect(await check()).toEqual([{ type: 'SHELL_READY', ready: true, id: RELEASE.id }]);
    expect(await check({ type: 'window', url: 'http://127.0.0.1:9/' })).toEqual([]);
    expect(await check(own, 'http://127.0.0.1:9')).toEqual([]);

    // One file lost from the cache: the worker stays waiting.
    w.caches.stores.get(`mirl-shell-v1-${RELEASE.id}`)!.delete('/chunk-a.js');
    await w.dispatch('message', { data: 'ACTIVATE_UPDATE', origin: ORIGIN, source: own, ports: [] });
    expect(w.skipped()).toBe(0);
    await installShell(w.s, RELEASE);
    await w.dispatch('message', { data: 'ACTIVATE_UPDATE', origin: 'http://evil.test', source: own, ports: [] });
    expect(w.skipped()).toBe(0);
    await w.dispatch('message', { data: 'ACTIVATE_UPDATE', origin: ORIGIN, source: own, ports: [] });
    expect(w.skipped()).toBe(1);
  });
});
