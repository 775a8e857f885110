/**
 * The assistance contract as the program speaks it: text rules, size limits,
 * the requests it reads and the records it answers. Every record is checked
 * here before it leaves, so the program never answers what the desktop host or
 * the page would refuse.
 */
import { hasExactly, isObject } from './strict-json.mjs';

/** Size limits: request bodies and answers in UTF-8 bytes, texts in UTF-16 code units. */
export const LIMITS = Object.freeze({
  requestBody: 524288,
  answer: 65536,
  inferAnswer: 8388608,
  instructions: 8000,
  input: 450000,
  replyText: 1600000,
  models: 100,
  profiles: 20,
  authorizationUrl: 16384,
});

/** The path of every authorization address. */
export const AUTHORIZATION_PATH = '/api/accounts/authorize';

/** The four phases of an account connection. */
export const PHASES = Object.freeze(['disconnected', 'authorizing', 'connected', 'identity-only']);
/** What can be said about remembering a sign-in on this device. */
export const RETENTIONS = Object.freeze(['available', 'remembered', 'unavailable', 'failed']);

const REQUEST_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const SESSION_TOKEN = /^[A-Za-z0-9_-]{1,256}$/;
const PROFILE_ID = /^[A-Za-z0-9_-]{1,64}$/;
const CONTROL = /[\u0000-\u001f\u007f]/;

/** A string of at most `n` UTF-16 code units with no unpaired surrogate half. */
export function isText(value, n) {
  return typeof value === 'string' && value.length <= n && value.isWellFormed();
}

/** Text of at most `n` characters, not blank after trimming, without control characters. */
export function isLabel(value, n = 256) {
  return isText(value, n) && value.trim() !== '' && !CONTROL.test(value);
}

/** A label of at most 160 characters. */
export const isModelId = (value) => isLabel(value, 160);
/** `^[A-Za-z0-9_-]{1,256}$`. */
export const isSessionToken = (value) => typeof value === 'string' && SESSION_TOKEN.test(value);
/** `^[A-Za-z0-9_-]{1,64}$`. */
export const isProfileId = (value) => typeof value === 'string' && PROFILE_ID.test(value);
/** A lower-case version-4 UUID. */
export const isRequestId = (value) => typeof value === 'string' && REQUEST_ID.test(value);

/** Reads a connect request: only `remember` and `newProfile`, each a boolean. */
export function readConnectRequest(value) {
  if (!isObject(value)) return null;
  for (const key of Object.keys(value)) {
    if ((key !== 'remember' && key !== 'newProfile') || typeof value[key] !== 'boolean') return null;
  }
  return { remember: value.remember === true, newProfile: value.newProfile === true };
}

/** Reads a selection request: exactly `profileId`. */
export function readSelectionRequest(value) {
  return hasExactly(value, ['profileId']) && isProfileId(value.profileId) ? value.profileId : null;
}

/** Reads an inference request: exactly `model`, `instructions`, `input`, in that order. */
export function readInferenceRequest(value) {
  if (!isObject(value)) return null;
  const keys = Object.keys(value);
  if (keys.length !== 3 || keys[0] !== 'model' || keys[1] !== 'instructions' || keys[2] !== 'input') return null;
  const { model, instructions, input } = value;
  if (!isModelId(model) || !isText(instructions, LIMITS.instructions) || !isText(input, LIMITS.input)) return null;
  return { model, instructions, input };
}

/** Reads a cancellation request: exactly `requestId`. */
export function readCancellationRequest(value) {
  return hasExactly(value, ['requestId']) && isRequestId(value.requestId) ? value.requestId : null;
}

function distinctIds(list) {
  return new Set(list.map((x) => x.id)).size === list.length;
}

/** Whether `record` is a connection record of the contract. */
export function isConnectionRecord(record) {
  if (!isObject(record)) return false;
  const required = ['phase', 'csrf', 'models', 'account'];
  const optional = ['retention', 'profiles', 'profileId'];
  const keys = Object.keys(record);
  if (!required.every((k) => keys.includes(k)) || !keys.every((k) => required.includes(k) || optional.includes(k)))
    return false;
  if (!PHASES.includes(record.phase) || !isSessionToken(record.csrf) || !isLabel(record.account)) return false;
  const { models } = record;
  if (!Array.isArray(models) || models.length > LIMITS.models) return false;
  if (!models.every((m) => hasExactly(m, ['id', 'name']) && isModelId(m.id) && isLabel(m.name))) return false;
  if (!distinctIds(models)) return false;
  if ('retention' in record && !RETENTIONS.includes(record.retention)) return false;
  if ('profiles' in record) {
    const { profiles } = record;
    if (!Array.isArray(profiles) || profiles.length > LIMITS.profiles) return false;
    const valid = profiles.every(
      (p) => hasExactly(p, ['id', 'label', 'phase']) && isProfileId(p.id) && isLabel(p.label) && PHASES.includes(p.phase),
    );
    if (!valid || !distinctIds(profiles)) return false;
  }
  if ('profileId' in record) {
    if (!('profiles' in record) || !record.profiles.some((p) => p.id === record.profileId)) return false;
  }
  return true;
}

/**
 * Whether `url` is an authorization address on `host`: https, that host, no
 * port, no user part, the authorization path, a non-empty query, no fragment,
 * written exactly as a URL parser would write it.
 */
export function isAuthorizationAddress(url, host) {
  if (!isText(url, LIMITS.authorizationUrl) || CONTROL.test(url)) return false;
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  return (
    parsed.protocol === 'https:' &&
    parsed.hostname === host &&
    parsed.port === '' &&
    parsed.username === '' &&
    parsed.password === '' &&
    parsed.pathname === AUTHORIZATION_PATH &&
    parsed.search.length > 1 &&
    parsed.hash === '' &&
    !url.includes('#') &&
    parsed.href === url
  );
}

/** Whether `record` is an authorization record naming `host`. */
export function isAuthorizationRecord(record, host) {
  return hasExactly(record, ['url']) && isAuthorizationAddress(record.url, host);
}

/** Whether `record` is an inference record. */
export function isInferenceRecord(record) {
  return hasExactly(record, ['text']) && isText(record.text, LIMITS.replyText);
}

/** The UTF-8 size of a text. */
export function utf8Bytes(text) {
  return Buffer.byteLength(text, 'utf8');
}
