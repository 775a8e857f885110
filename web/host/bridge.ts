/** The one way the page calls the desktop host. */
import { HostCode } from './errors';
import { pageScope, type PageScope } from './scope';

/** The host bridge the desktop host installs before any page script. */
export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

/** `value` as a bridge when it offers `invoke`, else null. */
export function bridgeOf(value: unknown): HostBridge | null {
  if (typeof value !== 'object' || value === null) return null;
  return typeof (value as { invoke?: unknown }).invoke === 'function' ? (value as HostBridge) : null;
}

/** The host bridge of the page, when it exists and offers `invoke`. */
export function hostBridge(scope: PageScope = pageScope()): HostBridge | null {
  return bridgeOf(scope.__MIRL_HOST__);
}

/**
 * Calls a native command through `bridge`. The host rejects with its plain code, which the
 * webview hands over as a string or as an Error carrying it: callers always get an Error whose
 * message is the code.
 */
export async function invokeWith(bridge: HostBridge, command: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await bridge.invoke(command, args);
  } catch (error) {
    if (error instanceof Error) throw error;
    throw new Error(typeof error === 'string' ? error : String(error));
  }
}

/** Calls a native command through the page's bridge; `MIRL_HOST_UNAVAILABLE` without one. */
export function invokeHost(command: string, args?: Record<string, unknown>): Promise<unknown> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error(HostCode.unavailable));
  return invokeWith(bridge, command, args);
}
