import { fuzz, fuzzIterations } from '../../testing';
import { OfflineCode } from './codes';
import { confirmsShellReady } from './messages';
import { readShellRelease } from './release';
import { shellAssetFor } from './requests';

const D = 'd'.repeat(64);
const seed = JSON.stringify({
  version: 1,
  id: 'e'.repeat(64),
  assets: ['/index.html', '/manifest.webmanifest', '/chunk-a1.js', '/THIRD_PARTY_NOTICES.txt', '/icon-192.png'].map((path) => ({ path, sha256: D, type: 'text/plain;charset=utf-8' })),
  worker: { path: '/sw.js', sha256: D, type: 'text/javascript;charset=utf-8' },
});
const reply = JSON.stringify({ type: 'SHELL_READY', ready: true, id: 'e'.repeat(64) });
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const CODES: string[] = [OfflineCode.invalidRelease, OfflineCode.invalidAsset, OfflineCode.incompleteRelease];
const PATH = /^\/[A-Za-z0-9_-]+\.(?:html|js|css|png|svg|webmanifest|txt|woff2)$/;

test('mutated manifests either read into a release the worker can trust or fail with a shell code', async () => {
  const origin = 'http://127.0.0.1:8080';
  await fuzz([encoder.encode(seed), encoder.encode(reply)], fuzzIterations(3000), (bytes) => {
    let value: unknown;
    try {
      value = JSON.parse(decoder.decode(bytes));
    } catch {
      return;
    }
    expect(typeof confirmsShellReady(value)).toBe('boolean');
    let release;
    try {
      release = readShellRelease(value);
    } catch (e) {
      if (!(e instanceof Error) || !CODES.includes(e.message)) throw e;
      return;
    }
    const paths = release.assets.map((a) => a.path);
    expect(new Set(paths).size).toBe(paths.length);
    expect(paths.every((p) => PATH.test(p))).toBe(true);
    for (const p of paths) expect(shellAssetFor({ method: 'GET', url: origin + p }, origin, release)?.path).toBe(p);
  });
});
