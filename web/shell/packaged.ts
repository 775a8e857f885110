/** What the page knows of the desktop host, read afresh at every use. */

/** The host bridge the desktop host installs before any page script. */
export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

const RELEASE = /^[0-9a-f]{64}$/;

/** Packaged mode: the page runs inside the desktop host. */
export function isPackaged(): boolean {
  const release = (globalThis as Record<string, unknown>).__MIRL_PACKAGED_RELEASE__;
  return typeof release === 'string' && RELEASE.test(release);
}

/** The host bridge, when it exists and offers `invoke`. */
export function hostBridge(): HostBridge | null {
  const host = (globalThis as Record<string, unknown>).__MIRL_HOST__ as { invoke?: unknown } | undefined;
  return host && typeof host.invoke === 'function' ? (host as HostBridge) : null;
}

/** Calls a native command; rejections come back as their plain code string. */
export async function invokeHost(command: string, args?: Record<string, unknown>): Promise<unknown> {
  const host = hostBridge();
  if (!host) throw new Error('MIRL_HOST_UNAVAILABLE');
  try {
    return await host.invoke(command, args);
  } catch (e) {
    throw new Error(typeof e === 'string' ? e : e instanceof Error ? e.message : String(e));
  }
}
