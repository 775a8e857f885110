/** The page globals the desktop host defines before any page script runs. */
export interface PageScope {
  readonly __MIRL_PACKAGED_RELEASE__?: unknown;
  readonly __MIRL_HOST__?: unknown;
  readonly __MIRL_NATIVE_RELAY__?: unknown;
  readonly __MIRL_NATIVE_COPIES__?: unknown;
  readonly __MIRL_NATIVE_EXPORT__?: unknown;
  readonly __MIRL_NATIVE_ASSISTANCE__?: unknown;
}

/** The page's own global scope, read afresh at every use. */
export function pageScope(): PageScope {
  return globalThis as PageScope;
}
