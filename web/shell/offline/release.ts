/** The release manifest the offline worker carries, and its strict reading. */
import { hasOnlyKeys, isHex64, isPlainObject } from '../../base/checks';
import { OfflineCode } from './codes';

/** One file of the shell: where it is served, its digest and the type it is answered with. */
export interface ShellAsset {
  readonly path: string;
  readonly sha256: string;
  readonly type: string;
}

/** The part of the release manifest the worker needs. */
export interface ShellRelease {
  readonly version: 1;
  readonly id: string;
  readonly assets: readonly ShellAsset[];
}

/** Every shell cache name starts with this; the release id follows. */
export const SHELL_CACHE_PREFIX = 'mirl-shell-v1-';

/** The cache that holds one release's files. */
export function shellCacheName(id: string): string {
  return SHELL_CACHE_PREFIX + id;
}

// One flat name per file: no folder, no dot but the extension's, so a listed path can never
// climb out of the origin's root or reach the recovery reader's folder.
const ASSET_PATH = /^\/[A-Za-z0-9_-]+\.(?:html|js|css|png|svg|webmanifest|txt|woff2)$/;
const MIN_ASSETS = 3;
const MAX_ASSETS = 64;
const MAX_TYPE = 100;

function fail(code: string): never {
  throw new Error(code);
}

function readAsset(value: unknown, seen: Set<string>): ShellAsset {
  if (!isPlainObject(value) || !hasOnlyKeys(value, ['path', 'sha256', 'type'])) fail(OfflineCode.invalidAsset);
  const { path, sha256, type } = value;
  if (typeof path !== 'string' || !ASSET_PATH.test(path) || seen.has(path)) fail(OfflineCode.invalidAsset);
  if (!isHex64(sha256)) fail(OfflineCode.invalidAsset);
  if (typeof type !== 'string' || type.length < 1 || type.length > MAX_TYPE || /[\r\n]/.test(type)) fail(OfflineCode.invalidAsset);
  seen.add(path);
  return { path, sha256, type };
}

/**
 * Reads a release manifest strictly: version 1, a 64-digit id, 3 to 64 well-formed assets with
 * distinct paths, the page and the web manifest among them. Members the worker does not use
 * (the worker's own entry, the recovery reader) are allowed and dropped.
 */
export function readShellRelease(value: unknown): ShellRelease {
  if (!isPlainObject(value) || value.version !== 1 || !isHex64(value.id)) fail(OfflineCode.invalidRelease);
  const list = value.assets;
  if (!Array.isArray(list) || list.length < MIN_ASSETS || list.length > MAX_ASSETS) fail(OfflineCode.invalidRelease);
  const seen = new Set<string>();
  const assets = list.map((a) => readAsset(a, seen));
  if (!seen.has('/index.html') || !seen.has('/manifest.webmanifest')) fail(OfflineCode.incompleteRelease);
  return { version: 1, id: value.id, assets };
}
