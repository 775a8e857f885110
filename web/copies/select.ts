import { nativeCopiesBridge, pageScope, type PageScope } from '../host';
import { createBrowserCopyFiles, type DirectoryPicker } from './browser';
import { createNativeCopyFiles } from './native';
import type { CopyFiles } from './types';

/** The page globals that decide which copy files exist. */
export interface CopyScope extends PageScope {
  readonly isSecureContext?: unknown;
  readonly showDirectoryPicker?: unknown;
}

/**
 * The host's copy files when it says it prepared them and its bridge is there,
 * else the browser's folder access in a secure context that offers it, else
 * none: the page then offers no automatic copies.
 */
export function selectCopyFiles(scope: CopyScope = pageScope() as CopyScope): CopyFiles | null {
  const bridge = nativeCopiesBridge(scope);
  if (bridge) return createNativeCopyFiles(bridge);
  const picker = scope.showDirectoryPicker;
  if (scope.isSecureContext === true && typeof picker === 'function') {
    // Called unbound, the picker throws "Illegal invocation".
    const bound: DirectoryPicker = (options) => (picker as DirectoryPicker).call(scope, options);
    return createBrowserCopyFiles(bound);
  }
  return null;
}
