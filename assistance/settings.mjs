/**
 * The program's settings: the provider's addresses and the sign-in's client,
 * with the provider's real values as defaults. Each can be replaced by an
 * environment variable of the program (tests point them at a stand-in on
 * loopback; a server edition sets its return address). A setting that breaks
 * its rule stops the program before its ready line.
 */
import { AUTHORIZATION_PATH } from './contract.mjs';

/** The defaults: the provider's own addresses. */
export const DEFAULTS = Object.freeze({
  authorizeUrl: `https://auth.openai.com${AUTHORIZATION_PATH}`,
  tokenUrl: 'https://auth.openai.com/oauth/token',
  apiUrl: 'https://api.openai.com/v1',
  revokeUrl: '',
  clientId: 'mirl-writer',
  scope: 'openid profile email offline_access',
  callbackPort: 0,
  returnUrl: '',
});

const VARIABLES = Object.freeze({
  authorizeUrl: 'MIRL_ASSISTANCE_AUTHORIZE_URL',
  tokenUrl: 'MIRL_ASSISTANCE_TOKEN_URL',
  apiUrl: 'MIRL_ASSISTANCE_API_URL',
  revokeUrl: 'MIRL_ASSISTANCE_REVOKE_URL',
  clientId: 'MIRL_ASSISTANCE_CLIENT_ID',
  scope: 'MIRL_ASSISTANCE_SCOPE',
  callbackPort: 'MIRL_ASSISTANCE_CALLBACK_PORT',
  returnUrl: 'MIRL_ASSISTANCE_RETURN_URL',
});

const LOOPBACK = new Set(['127.0.0.1', '[::1]', 'localhost']);

function parseUrl(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

// Tokens and texts travel to these addresses: https, or plain http only on
// this machine's loopback, never with a user part or a fragment.
function isEndpoint(text) {
  const u = parseUrl(text);
  if (!u || u.username || u.password || u.hash || text.includes('#')) return false;
  return u.protocol === 'https:' || (u.protocol === 'http:' && LOOPBACK.has(u.hostname));
}

// The page the author's browser opens: the provider's https host only, the
// fixed path, nothing the desktop host would refuse to open.
function isAuthorizePage(text) {
  const u = parseUrl(text);
  return (
    !!u &&
    u.protocol === 'https:' &&
    u.port === '' &&
    !u.username &&
    !u.password &&
    u.pathname === AUTHORIZATION_PATH &&
    u.search === '' &&
    u.hash === '' &&
    u.href === text
  );
}

const RULES = {
  authorizeUrl: isAuthorizePage,
  tokenUrl: isEndpoint,
  apiUrl: (t) => isEndpoint(t) && !parseUrl(t).search,
  revokeUrl: (t) => t === '' || isEndpoint(t),
  clientId: (t) => /^[A-Za-z0-9._~-]{1,256}$/.test(t),
  scope: (t) => /^[\x21\x23-\x5b\x5d-\x7e]+( [\x21\x23-\x5b\x5d-\x7e]+)*$/.test(t) && t.length <= 1024,
  callbackPort: (t) => Number.isInteger(t) && t >= 0 && t <= 65535,
  returnUrl: (t) => t === '' || (isEndpoint(t) && !parseUrl(t).search),
};

/**
 * The settings from `env` over the defaults. Throws an Error naming the
 * variable whose value breaks its rule.
 * @param {Record<string, string | undefined>} env
 */
export function readSettings(env) {
  const settings = { ...DEFAULTS };
  for (const [key, name] of Object.entries(VARIABLES)) {
    const raw = env[name];
    if (raw === undefined) continue;
    settings[key] = key === 'callbackPort' ? (/^\d{1,5}$/.test(raw) ? Number(raw) : NaN) : raw;
  }
  for (const [key, rule] of Object.entries(RULES)) {
    if (!rule(settings[key])) throw new Error(`Invalid setting ${VARIABLES[key]}.`);
  }
  settings.apiUrl = settings.apiUrl.replace(/\/+$/, '');
  return Object.freeze(settings);
}
