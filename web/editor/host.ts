/** The desktop host as the editor sees it, read afresh at every use. */

const RELEASE = /^[0-9a-f]{64}$/;

/** Packaged mode: the page runs inside the desktop host. */
export function isPackagedPage(): boolean {
  const release = (globalThis as Record<string, unknown>).__MIRL_PACKAGED_RELEASE__;
  return typeof release === 'string' && RELEASE.test(release);
}

/** Calls a native command; fails when the host bridge is missing or the command rejects. */
export async function invokeNative(command: string, args: Record<string, unknown>): Promise<unknown> {
  const host = (globalThis as Record<string, unknown>).__MIRL_HOST__ as { invoke?: unknown } | undefined;
  if (!host || typeof host.invoke !== 'function') throw new Error('MIRL_HOST_UNAVAILABLE');
  try {
    return await (host.invoke as (c: string, a: Record<string, unknown>) => Promise<unknown>)(command, args);
  } catch (e) {
    throw new Error(typeof e === 'string' ? e : e instanceof Error ? e.message : String(e));
  }
}
