import { createBrowserCopyFiles, type DirectoryPicker } from './browser';
import { createNativeCopyFiles, type HostBridge } from './native';
import type { CopyFiles } from './types';

/** The page globals that decide which copy files exist. */
export interface CopyScope {
  readonly __MIRL_NATIVE_COPIES__?: unknown;
  readonly __MIRL_HOST__?: unknown;
  readonly isSecureContext?: unknown;
  readonly showDirectoryPicker?: unknown;
}

function bridgeOf(value: unknown): HostBridge | null {
  if (typeof value !== 'object' || value === null) return null;
  return typeof (value as { invoke?: unknown }).invoke === 'function' ? (value as HostBridge) : null;
}

/**
 * The host's copy files when it says it prepared them and its bridge is there,
 * else the browser's folder access in a secure context that offers it, else
 * none: the page then offers no automatic copies.
 */
export function selectCopyFiles(scope: CopyScope = globalThis as CopyScope): CopyFiles | null {
  const bridge = bridgeOf(scope.__MIRL_HOST__);
  if (scope.__MIRL_NATIVE_COPIES__ === true && bridge) return createNativeCopyFiles(bridge);
  const picker = scope.showDirectoryPicker;
  if (scope.isSecureContext === true && typeof picker === 'function') {
    // Called unbound, the picker throws "Illegal invocation".
    const bound: DirectoryPicker = (options) => (picker as DirectoryPicker).call(scope, options);
    return createBrowserCopyFiles(bound);
  }
  return null;
}
