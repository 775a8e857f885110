/**
 * The desktop host's relay: each HTTP request the client builds is checked and handed to the
 * native command `assistance_request`; its result is checked and turned back into an HTTP answer.
 */
import { invokeWith, type HostBridge } from '../host';
import { actionAt, JSON_CONTENT_TYPE, type ActionForm, type ActionName } from './actions';
import { AssistanceCode, refuse } from './errors';
import { AssistanceLimit } from './limits';
import { isPlainObject } from '../base';
import { isSessionToken, utf8Length } from './text-rules';
import type { AssistanceTransport } from './transport';

const invalid = (): never => refuse(AssistanceCode.hostInvalid);

/** What the command `assistance_request` is given for one request. */
export interface NativeRequest {
  readonly action: ActionName;
  readonly csrf?: string;
  readonly body?: string;
}

function headerList(init: RequestInit): [string, string][] {
  try {
    return [...new Headers(init.headers).entries()];
  } catch {
    return invalid();
  }
}

/**
 * Checks one outgoing request: one of the five paths with its method, same-origin, no
 * credentials, redirects as errors, no cache, no referrer; "connection" with `Accept` only and no
 * body; the others with exactly `Accept`, `Content-Type` and a session token, and a text body of
 * at most 524288 bytes; `recover` only with "connection". Fails with `MIRL_ASSISTANCE_HOST_INVALID`.
 */
export function checkNativeRequest(path: string, init: RequestInit, recover: boolean): NativeRequest {
  const action = actionAt(path);
  if (!action || init.method !== action.method) return invalid();
  if (init.mode !== 'same-origin' || init.credentials !== 'omit' || init.redirect !== 'error' || init.cache !== 'no-store' || init.referrerPolicy !== 'no-referrer') {
    return invalid();
  }
  const headers = new Map(headerList(init));
  const accept = headers.get('accept') === 'application/json';
  if (action.name === 'connection') {
    if (headers.size !== 1 || !accept || (init.body !== undefined && init.body !== null)) return invalid();
    return { action: action.name };
  }
  if (recover) return invalid();
  const csrf = headers.get('x-mirl-assistance');
  const body = init.body;
  if (headers.size !== 3 || !accept || headers.get('content-type') !== 'application/json' || !isSessionToken(csrf)) return invalid();
  if (typeof body !== 'string' || utf8Length(body) > AssistanceLimit.requestBody) return invalid();
  return { action: action.name, csrf, body };
}

const NULL_BODY_STATUS = [204, 205, 304];

/**
 * Checks the result of `assistance_request` for `action` and presents it as an HTTP answer:
 * exactly `status`, `contentType` and `body`; a body within the action's limit; nothing but an
 * empty body and no type outside 200–299; a type on every successful answer that carries a record.
 */
export function nativeAnswer(action: ActionForm, value: unknown): Response {
  if (!isPlainObject(value)) return invalid();
  const keys = Object.keys(value);
  if (keys.length !== 3 || !['status', 'contentType', 'body'].every((k) => Object.hasOwn(value, k))) return invalid();
  const { status, contentType, body } = value;
  if (!Number.isInteger(status) || (status as number) < 200 || (status as number) > 599) return invalid();
  if (contentType !== null && !(typeof contentType === 'string' && JSON_CONTENT_TYPE.test(contentType))) return invalid();
  if (typeof body !== 'string' || utf8Length(body) > action.answerLimit) return invalid();
  const code = status as number;
  const ok = code >= 200 && code <= 299;
  if (!ok && (body !== '' || contentType !== null)) return invalid();
  if (ok && contentType === null && ['connection', 'connect', 'infer'].includes(action.name)) return invalid();
  const nullBody = NULL_BODY_STATUS.includes(code);
  if (nullBody && body !== '') return invalid();
  // A text body would bring a default "text/plain" type: an empty untyped answer has no body at all.
  const empty = nullBody || (body === '' && contentType === null);
  return new Response(empty ? null : body, { status: code, headers: contentType === null ? {} : { 'content-type': contentType } });
}

/** The relay through the host bridge's three assistance commands. */
export function nativeTransport(bridge: HostBridge): AssistanceTransport {
  const cancel = async (requestId: string) => {
    if ((await invokeWith(bridge, 'assistance_cancel', { requestId })) !== null) refuse(AssistanceCode.hostUnavailable);
  };
  return {
    kind: 'native',
    async send(path, init, { requestId, recover }) {
      const request = checkNativeRequest(path, init, recover);
      const action = actionAt(path) as ActionForm;
      const signal = init.signal ?? null;
      if (signal?.aborted) refuse(AssistanceCode.revoked);
      const args: Record<string, unknown> = { requestId, action: request.action };
      if (recover) args.recover = true;
      if (request.csrf !== undefined) args.csrf = request.csrf;
      if (request.body !== undefined) args.body = request.body;
      let onAbort: (() => void) | null = null;
      const aborted = new Promise<never>((_, reject) => {
        onAbort = () => {
          // The host stops the work under way (a sign-in waiting, a model call); once is enough.
          void cancel(requestId).catch(() => undefined);
          reject(new Error(AssistanceCode.revoked));
        };
        signal?.addEventListener('abort', onAbort, { once: true });
      });
      try {
        const result = await Promise.race([invokeWith(bridge, 'assistance_request', args), aborted]);
        return nativeAnswer(action, result);
      } finally {
        if (onAbort) signal?.removeEventListener('abort', onAbort);
      }
    },
    async openAuthorization(requestId) {
      if ((await invokeWith(bridge, 'assistance_open_authorization', { requestId })) !== null) refuse(AssistanceCode.hostUnavailable);
    },
    cancel,
  };
}

/** Inside a desktop host that offers no assistance: no assistance on "connection", the rest unavailable. */
export function absentTransport(): AssistanceTransport {
  return {
    kind: 'native',
    async send(path) {
      if (actionAt(path)?.name !== 'connection') refuse(AssistanceCode.hostUnavailable);
      return new Response('{"available":false}', { status: 200, headers: { 'content-type': 'application/json' } });
    },
  };
}
