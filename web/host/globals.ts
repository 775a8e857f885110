/** What the page globals say about the desktop host; each is read afresh at every use. */
import { bridgeOf, type HostBridge } from './bridge';
import { pageScope, type PageScope } from './scope';

const RELEASE = /^[0-9a-f]{64}$/;

/** Packaged mode: the page runs inside the desktop host (a 64-digit release id, nothing else). */
export function isPackaged(scope: PageScope = pageScope()): boolean {
  const release = scope.__MIRL_PACKAGED_RELEASE__;
  return typeof release === 'string' && RELEASE.test(release);
}

/** The relay binding the host publishes, unchecked (the relay rules check it). */
export function nativeRelay(scope: PageScope = pageScope()): unknown {
  return scope.__MIRL_NATIVE_RELAY__;
}

/** The host offers its file export transfer: the flag is exactly `true`. */
export function nativeExportOffered(scope: PageScope = pageScope()): boolean {
  return scope.__MIRL_NATIVE_EXPORT__ === true;
}

/** The bridge to the host's copy files, when the host prepared them (exactly `true`) and its bridge is there. */
export function nativeCopiesBridge(scope: PageScope = pageScope()): HostBridge | null {
  return scope.__MIRL_NATIVE_COPIES__ === true ? bridgeOf(scope.__MIRL_HOST__) : null;
}

/**
 * The bridge to the host's assistance commands: packaged mode, `__MIRL_NATIVE_ASSISTANCE__`
 * "desktop" or "mobile", and a bridge that offers `invoke`; else null.
 */
export function nativeAssistanceBridge(scope: PageScope = pageScope()): HostBridge | null {
  if (!isPackaged(scope)) return null;
  const mode = scope.__MIRL_NATIVE_ASSISTANCE__;
  return mode === 'desktop' || mode === 'mobile' ? bridgeOf(scope.__MIRL_HOST__) : null;
}
