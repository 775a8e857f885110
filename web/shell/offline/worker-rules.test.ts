import { OfflineCode } from './codes';
import { confirmsShellReady, fromOwnWindow } from './messages';
import { readShellRelease } from './release';
import { shellAssetFor } from './requests';

const D = 'd'.repeat(64);
const ID = 'e'.repeat(64);
const asset = (path: string, extra: Record<string, unknown> = {}) => ({ path, sha256: D, type: 'text/html;charset=utf-8', ...extra });
const base = [asset('/index.html'), asset('/manifest.webmanifest'), asset('/chunk-a1.js')];
const manifest = (assets: unknown[] = base, extra: Record<string, unknown> = {}) => ({ version: 1, id: ID, assets, ...extra });

describe('release manifest of the offline worker', () => {
  test('a well-formed manifest reads, keeping only the asset members and dropping the worker and reader entries', () => {
    const read = readShellRelease(manifest(base, { worker: { path: '/sw.js' }, recoveryReader: { bytes: 1 } }));
    expect(read).toEqual({ version: 1, id: ID, assets: base });
  });

  test.each<[string, unknown, string]>([
    ['not an object', [manifest()], OfflineCode.invalidRelease],
    ['version 2', manifest(base, { version: 2 }), OfflineCode.invalidRelease],
    ['upper-case id', manifest(base, { id: 'E'.repeat(64) }), OfflineCode.invalidRelease],
    ['two assets', manifest(base.slice(0, 2)), OfflineCode.invalidRelease],
    ['65 assets', manifest([...base, ...Array.from({ length: 62 }, (_, i) => asset(`/c${i}.js`))]), OfflineCode.invalidRelease],
    ['assets not a list', manifest({ 0: base[0] } as unknown as unknown[]), OfflineCode.invalidRelease],
    ['a folder in the path', manifest([...base, asset('/recovery/index.html')]), OfflineCode.invalidAsset],
    ['a climbing path', manifest([...base, asset('/../x.js')]), OfflineCode.invalidAsset],
    ['an unknown extension', manifest([...base, asset('/release.json')]), OfflineCode.invalidAsset],
    ['two dots', manifest([...base, asset('/a.b.js')]), OfflineCode.invalidAsset],
    ['a repeated path', manifest([...base, asset('/chunk-a1.js')]), OfflineCode.invalidAsset],
    ['a short digest', manifest([...base, asset('/b.js', { sha256: 'd'.repeat(63) })]), OfflineCode.invalidAsset],
    ['a type with a line feed', manifest([...base, asset('/b.js', { type: 'text/javascript\nx: y' })]), OfflineCode.invalidAsset],
    ['an empty type', manifest([...base, asset('/b.js', { type: '' })]), OfflineCode.invalidAsset],
    ['a 101-character type', manifest([...base, asset('/b.js', { type: 't'.repeat(101) })]), OfflineCode.invalidAsset],
    ['an extra member', manifest([...base, asset('/b.js', { size: 3 })]), OfflineCode.invalidAsset],
    ['a borrowed prototype', manifest([...base, Object.assign(Object.create({ path: '/b.js' }), { sha256: D, type: 't' })]), OfflineCode.invalidAsset],
    ['no web manifest', manifest([asset('/index.html'), asset('/a.js'), asset('/b.js')]), OfflineCode.incompleteRelease],
    ['no page', manifest([asset('/manifest.webmanifest'), asset('/a.js'), asset('/b.js')]), OfflineCode.incompleteRelease],
  ])('%s is refused', (_, value, code) => {
    expect(() => readShellRelease(value)).toThrow(code);
  });
});

describe('requests the worker answers', () => {
  const release = readShellRelease(manifest());
  const origin = 'http://127.0.0.1:8080';
  test.each<[string, string, string | null]>([
    ['GET', '/', '/index.html'],
    ['GET', '/index.html', '/index.html'],
    ['GET', '/chunk-a1.js', '/chunk-a1.js'],
    ['GET', '/index.html?x=1', null],
    ['GET', '/?', null],
    ['GET', '/index.html#top', null],
    ['GET', '/#', null],
    ['POST', '/index.html', null],
    ['HEAD', '/index.html', null],
    ['GET', '/unknown.js', null],
    ['GET', '/recovery/index.html', null],
  ])('%s %s → %s', (method, path, expected) => {
    expect(shellAssetFor({ method, url: origin + path }, origin, release)?.path ?? null).toBe(expected);
  });
  test('another origin, even one that looks alike, is left to the network', () => {
    for (const other of ['http://127.0.0.1:8081', 'https://127.0.0.1:8080', 'http://localhost:8080', 'http://127.0.0.1:8080.evil.test']) {
      expect(shellAssetFor({ method: 'GET', url: `${other}/index.html` }, origin, release)).toBeNull();
    }
  });
});

describe('messages between page and worker', () => {
  test.each<[unknown, boolean]>([
    [{ type: 'SHELL_READY', ready: true, id: ID }, true],
    [{ type: 'SHELL_READY', ready: false, id: ID }, false],
    [{ type: 'SHELL_READY', ready: 'true', id: ID }, false],
    [{ type: 'SHELL_READY', ready: true, id: 'E'.repeat(64) }, false],
    [{ type: 'SHELL_READY', ready: true }, false],
    [{ type: 'OTHER', ready: true, id: ID }, false],
    ['SHELL_READY', false],
    [null, false],
  ])('reply %j confirms the shell: %s', (reply, expected) => {
    expect(confirmsShellReady(reply)).toBe(expected);
  });

  const origin = 'http://127.0.0.1:8080';
  test.each<[string, { type?: string; url?: string } | null, boolean]>([
    [origin, { type: 'window', url: `${origin}/` }, true],
    ['', { type: 'window', url: `${origin}/` }, false],
    ['http://127.0.0.1:9', { type: 'window', url: `${origin}/` }, false],
    [origin, { type: 'window', url: 'http://127.0.0.1:9/' }, false],
    [origin, { type: 'worker', url: `${origin}/chunk.js` }, false],
    [origin, { type: 'window', url: 'not a url' }, false],
    [origin, null, false],
  ])('a message of origin %j from %j is accepted: %s', (eventOrigin, source, expected) => {
    expect(fromOwnWindow(eventOrigin, source, origin)).toBe(expected);
  });
});
