/**
 * The program's loopback HTTP surface: the five actions and the cancellation
 * of the contract, each behind the checks of who may call it — the launch
 * capability, this listener's own host and origin, the session token, fresh
 * request ids — before anything is read or done.
 */
import { Refusal } from './accounts.mjs';
import {
  LIMITS,
  isAuthorizationRecord,
  isInferenceRecord,
  isRequestId,
  readCancellationRequest,
  readConnectRequest,
  readInferenceRequest,
  readSelectionRequest,
  utf8Bytes,
} from './contract.mjs';
import { sameText } from './oauth.mjs';
import { ProviderError } from './provider-http.mjs';
import { parseStrictJson } from './strict-json.mjs';

/** Ids remembered against replay, and cancellations that came before their request. */
const SEEN_IDS = 1024;
const EARLY_CANCELLATIONS = 64;

const ROUTES = new Map([
  ['/assistance/connection', { action: 'connection', method: 'GET', limit: LIMITS.answer }],
  ['/assistance/connect', { action: 'connect', method: 'POST', limit: LIMITS.answer }],
  ['/assistance/disconnect', { action: 'disconnect', method: 'POST', limit: LIMITS.answer }],
  ['/assistance/infer', { action: 'infer', method: 'POST', limit: LIMITS.inferAnswer }],
  ['/assistance/select', { action: 'select', method: 'POST', limit: LIMITS.answer }],
  ['/native/cancel', { action: null, method: 'POST', limit: LIMITS.answer }],
]);

const JSON_TYPE = /^application\/json(;charset=utf-8)?$/i;

/** A bounded set that forgets its oldest entry first. */
class RecentIds {
  constructor(limit) {
    this.limit = limit;
    this.ids = new Set();
  }
  has(id) {
    return this.ids.has(id);
  }
  add(id) {
    this.ids.delete(id);
    this.ids.add(id);
    if (this.ids.size > this.limit) this.ids.delete(this.ids.values().next().value);
  }
  take(id) {
    return this.ids.delete(id);
  }
}

function status(code) {
  return new Response(null, { status: code, headers: { 'cache-control': 'no-store' } });
}

function json(value, limit) {
  const text = JSON.stringify(value);
  if (utf8Bytes(text) > limit) return status(502);
  return new Response(text, {
    status: 200,
    headers: { 'content-type': 'application/json', 'cache-control': 'no-store', 'x-content-type-options': 'nosniff' },
  });
}

async function readBody(request) {
  const chunks = [];
  let size = 0;
  if (request.body) {
    for await (const chunk of request.body) {
      size += chunk.byteLength;
      if (size > LIMITS.requestBody) throw new Refusal(413, 'The request is too large.');
      chunks.push(chunk);
    }
  }
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(Buffer.concat(chunks));
  } catch {
    throw new Refusal(400, 'The request is not UTF-8.');
  }
  try {
    return parseStrictJson(text, { maxDepth: 8 });
  } catch {
    throw new Refusal(400, 'The request is not strict JSON.');
  }
}

/**
 * The request handler of the program's listener.
 * @param {{
 *   capability: string,
 *   port: () => number,
 *   accounts: ReturnType<typeof import('./accounts.mjs').createAccounts>,
 *   authorizationHost: string,
 *   revoke: (refreshToken: string) => Promise<void>,
 * }} deps
 */
export function createHandler({ capability, port, accounts, authorizationHost, revoke }) {
  const seen = new RecentIds(SEEN_IDS);
  const cancelledEarly = new RecentIds(EARLY_CANCELLATIONS);

  async function act(route, requestId, body) {
    switch (route.action) {
      case 'connection':
        return accounts.record();
      case 'connect': {
        const asked = readConnectRequest(body);
        if (!asked) throw new Refusal(400, 'Invalid connect request.');
        const record = { url: accounts.connect(asked, requestId) };
        if (!isAuthorizationRecord(record, authorizationHost)) throw new Refusal(500, 'Invalid authorization address.');
        return record;
      }
      case 'disconnect':
        await accounts.disconnect(revoke);
        return {};
      case 'select': {
        const profileId = readSelectionRequest(body);
        if (!profileId) throw new Refusal(400, 'Invalid selection request.');
        accounts.select(profileId);
        return accounts.record();
      }
      case 'infer': {
        const asked = readInferenceRequest(body);
        if (!asked) throw new Refusal(400, 'Invalid inference request.');
        const record = { text: await accounts.infer(asked, requestId) };
        if (!isInferenceRecord(record)) throw new ProviderError('The reply breaks the contract.');
        return record;
      }
      default: {
        const id = readCancellationRequest(body);
        if (!id) throw new Refusal(400, 'Invalid cancellation request.');
        if (!accounts.cancel(id)) cancelledEarly.add(id);
        return {};
      }
    }
  }

  return async function handle(request) {
    const own = `127.0.0.1:${port()}`;
    // A page that reached this port under another name (a rebinding trick)
    // is refused before anything else is looked at.
    if (request.headers.get('host') !== own) return status(421);
    if (!sameText(request.headers.get('x-mirl-native-capability') ?? '', capability)) return status(403);
    const route = ROUTES.get(new URL(request.url).pathname);
    if (!route) return status(404);
    if (request.method !== route.method) return status(405);

    const origin = request.headers.get('origin');
    if (origin !== null && origin !== `http://${own}`) return status(403);
    let requestId = null;
    if (route.action) {
      requestId = request.headers.get('x-mirl-request-id');
      if (!isRequestId(requestId)) return status(400);
      // An id is used once; one cancelled before it arrived is refused.
      if (cancelledEarly.take(requestId) || seen.has(requestId)) return status(409);
      seen.add(requestId);
      if (request.headers.get('accept') !== 'application/json') return status(406);
    }
    let body = null;
    if (route.method === 'POST') {
      if (origin === null) return status(403);
      if (!JSON_TYPE.test(request.headers.get('content-type') ?? '')) return status(415);
      if (route.action && !sameText(request.headers.get('x-mirl-assistance') ?? '', accounts.csrf)) return status(403);
    }
    try {
      if (route.method === 'POST') body = await readBody(request);
      return json(await act(route, requestId, body), route.limit);
    } catch (e) {
      if (e instanceof Refusal) return status(e.status);
      if (e instanceof ProviderError) return status(502);
      return status(e?.name === 'AbortError' || e?.name === 'TimeoutError' ? 504 : 500);
    }
  };
}
