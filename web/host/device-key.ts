/** The device key the desktop host hands the page, and where it keeps the secret behind it. */
import { isPackaged } from './globals';
import { pageScope, type PageScope } from './scope';

/**
 * Where the secret behind the local keys is kept: the desktop keyring, an owner-only file (a
 * session without a keyring), nowhere the host could reach ("unavailable"), or, in the browser
 * edition, the browser's own protection of the site's data.
 */
export type KeyProtection = 'keyring' | 'file' | 'unavailable' | 'browser';

interface DeviceKeyBridge {
  readonly keyProtection?: unknown;
  readonly deviceKey?: unknown;
}

function bridge(scope: PageScope): DeviceKeyBridge | null {
  const host = scope.__MIRL_HOST__;
  return typeof host === 'object' && host !== null ? (host as DeviceKeyBridge) : null;
}

/** The protection in force for this page's local keys. */
export function keyProtection(scope: PageScope = pageScope()): KeyProtection {
  if (!isPackaged(scope)) return 'browser';
  const said = bridge(scope)?.keyProtection;
  return said === 'keyring' || said === 'file' ? said : 'unavailable';
}

/**
 * The desktop host's device key: a non-extractable AES-GCM key that only wraps and unwraps, or
 * null when the host has none to give (the protection is then "unavailable"). Never asked for
 * in the browser edition.
 */
export async function deviceKey(scope: PageScope = pageScope()): Promise<CryptoKey | null> {
  const take = bridge(scope)?.deviceKey;
  if (keyProtection(scope) === 'unavailable' || typeof take !== 'function') return null;
  const key: unknown = await (take as () => Promise<unknown>)();
  return key instanceof CryptoKey &&
    key.type === 'secret' &&
    key.algorithm.name === 'AES-GCM' &&
    key.usages.includes('wrapKey') &&
    key.usages.includes('unwrapKey')
    ? key
    : null;
}
