/**
 * The account sign-in: an authorization request with state and a PKCE
 * challenge, the exchange of the returned code for tokens, their refresh, and
 * what the identity token says about the account.
 */
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { isLabel } from './contract.mjs';
import { isObject, parseStrictJson } from './strict-json.mjs';
import { ProviderError, callProvider } from './provider-http.mjs';

const TOKEN_LIMIT = 65536;
const TOKEN_TIMEOUT_MS = 30000;
const MAX_TOKEN = 16384;
// Printable ASCII without space: what bearer and refresh tokens are made of.
const TOKEN_TEXT = /^[\x21-\x7e]+$/;

/** Unpadded base64url of random bytes. */
export function randomText(bytes = 32) {
  return randomBytes(bytes).toString('base64url');
}

/** A fresh PKCE pair: the verifier kept here, the S256 challenge sent. */
export function pkcePair() {
  const verifier = randomText(32);
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  return { verifier, challenge };
}

/** Compares two texts in constant time. */
export function sameText(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string') return false;
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length === y.length && x.length > 0 && timingSafeEqual(x, y);
}

/**
 * The address of the provider's authorization page for one attempt.
 * @param {{ authorizeUrl: string, clientId: string, scope: string }} settings
 * @param {{ redirectUri: string, state: string, challenge: string }} attempt
 */
export function authorizationAddress(settings, { redirectUri, state, challenge }) {
  const url = new URL(settings.authorizeUrl);
  url.search = new URLSearchParams({
    response_type: 'code',
    client_id: settings.clientId,
    redirect_uri: redirectUri,
    scope: settings.scope,
    state,
    code_challenge: challenge,
    code_challenge_method: 'S256',
  }).toString();
  return url.href;
}

function isToken(value) {
  return typeof value === 'string' && value.length <= MAX_TOKEN && TOKEN_TEXT.test(value);
}

/**
 * Reads the provider's token answer: an `access_token`, and optionally a
 * `refresh_token`, an `id_token` and `expires_in` seconds. Other members are
 * the provider's business and ignored.
 */
export function readTokenAnswer(value, now = Date.now()) {
  if (!isObject(value) || !isToken(value.access_token)) return null;
  if ('token_type' in value && (typeof value.token_type !== 'string' || value.token_type.toLowerCase() !== 'bearer'))
    return null;
  if ('refresh_token' in value && !isToken(value.refresh_token)) return null;
  if ('id_token' in value && !isToken(value.id_token)) return null;
  let expiresAt = null;
  if ('expires_in' in value) {
    const s = value.expires_in;
    if (!Number.isInteger(s) || s < 1 || s > 10 * 365 * 86400) return null;
    expiresAt = now + s * 1000;
  }
  return {
    accessToken: value.access_token,
    refreshToken: value.refresh_token ?? null,
    idToken: value.id_token ?? null,
    expiresAt,
  };
}

async function tokenRequest(settings, form, signal) {
  try {
    const { value } = await callProvider(settings.tokenUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' },
      body: new URLSearchParams(form).toString(),
      timeoutMs: TOKEN_TIMEOUT_MS,
      limit: TOKEN_LIMIT,
      signal,
    });
    const tokens = readTokenAnswer(value);
    if (!tokens) throw new ProviderError('The provider answered tokens of another form.');
    return tokens;
  } catch (e) {
    if (signal?.aborted) throw e;
    throw e instanceof ProviderError ? e : new ProviderError('The token request failed.');
  }
}

/** Exchanges an authorization code for tokens. */
export function exchangeCode(settings, { code, redirectUri, verifier }, signal) {
  return tokenRequest(
    settings,
    { grant_type: 'authorization_code', code, redirect_uri: redirectUri, client_id: settings.clientId, code_verifier: verifier },
    signal,
  );
}

/** Trades a refresh token for fresh tokens. */
export function refreshTokens(settings, refreshToken, signal) {
  return tokenRequest(
    settings,
    { grant_type: 'refresh_token', refresh_token: refreshToken, client_id: settings.clientId, scope: settings.scope },
    signal,
  );
}

/**
 * What the identity token says about the account: `subject` and `label`
 * (the e-mail address or name). The token came straight from the token
 * endpoint over the connection that asked for it, so its claims are read
 * without checking a signature.
 */
export function identityClaims(idToken) {
  const fallback = { subject: null, label: 'ChatGPT' };
  if (typeof idToken !== 'string') return fallback;
  const parts = idToken.split('.');
  if (parts.length !== 3 || !/^[A-Za-z0-9_-]+$/.test(parts[1]) || parts[1].length > 16384) return fallback;
  let claims;
  try {
    claims = parseStrictJson(Buffer.from(parts[1], 'base64url').toString('utf8'), { maxDepth: 8 });
  } catch {
    return fallback;
  }
  if (!isObject(claims)) return fallback;
  const subject = typeof claims.sub === 'string' && claims.sub.length <= 256 ? claims.sub : null;
  const label = [claims.email, claims.name].find((v) => isLabel(v)) ?? 'ChatGPT';
  return { subject, label };
}

/**
 * Asks the provider to withdraw a refresh token, when the settings name a
 * revocation address; throws when it does not confirm.
 */
export async function revokeToken(settings, refreshToken) {
  if (!settings.revokeUrl) return;
  let response;
  try {
    response = await fetch(settings.revokeUrl, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ token: refreshToken, token_type_hint: 'refresh_token', client_id: settings.clientId }).toString(),
      redirect: 'manual',
      signal: AbortSignal.timeout(TOKEN_TIMEOUT_MS),
    });
  } catch {
    throw new ProviderError('The provider could not be reached.');
  }
  await response.body?.cancel().catch(() => {});
  if (response.status < 200 || response.status > 299) throw new ProviderError('The provider kept the access.', response.status);
}
