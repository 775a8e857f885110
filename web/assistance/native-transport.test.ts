import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../testing';
import { ACTIONS, type ActionName } from './actions';
import { AssistanceCode } from './errors';
import { checkNativeRequest, nativeAnswer, nativeTransport } from './native-transport';
import { requestInit } from './transport';

const csrf = 'f'.repeat(64);
const init = (action: ActionName, body: string | null = action === 'connection' ? null : '{}') =>
  requestInit(ACTIONS[action], action === 'connection' ? null : csrf, body, new AbortController().signal);

describe('outgoing requests handed to the desktop host', () => {
  it.each([
    ['connection', ACTIONS.connection.path, init('connection'), true, { action: 'connection' }],
    ['infer', ACTIONS.infer.path, init('infer', '{"model":"m"}'), false, { action: 'infer', csrf, body: '{"model":"m"}' }],
    ['disconnect', ACTIONS.disconnect.path, init('disconnect'), false, { action: 'disconnect', csrf, body: '{}' }],
  ])('passes %s as built by the client', (_, path, request, recover, expected) => {
    expect(checkNativeRequest(path, request, recover)).toEqual(expected);
  });

  const bad: [string, string, RequestInit, boolean][] = [
    ['an unknown path', '/assistance/debug', init('connect'), false],
    ['a path with a query', '/assistance/connection?x=1', init('connection'), false],
    ['GET for "infer"', ACTIONS.infer.path, { ...init('infer'), method: 'GET' }, false],
    ['POST for "connection"', ACTIONS.connection.path, { ...init('connection'), method: 'POST' }, false],
    ['credentials', ACTIONS.infer.path, { ...init('infer'), credentials: 'include' }, false],
    ['redirects followed', ACTIONS.infer.path, { ...init('infer'), redirect: 'follow' }, false],
    ['a cache', ACTIONS.infer.path, { ...init('infer'), cache: 'default' }, false],
    ['a referrer', ACTIONS.infer.path, { ...init('infer'), referrerPolicy: 'origin' }, false],
    ['cors mode', ACTIONS.infer.path, { ...init('infer'), mode: 'cors' }, false],
    ['a body on "connection"', ACTIONS.connection.path, { ...init('connection'), body: '{}' }, false],
    ['an extra header', ACTIONS.infer.path, { ...init('infer'), headers: { ...(init('infer').headers as object), 'x-extra': '1' } }, false],
    ['no session token', ACTIONS.infer.path, { ...init('infer'), headers: { Accept: 'application/json', 'Content-Type': 'application/json' } }, false],
    ['a malformed session token', ACTIONS.infer.path, requestInit(ACTIONS.infer, 'a b', '{}', new AbortController().signal), false],
    ['a body over 524288 bytes', ACTIONS.infer.path, init('infer', 'é'.repeat(262_145)), false],
    ['a body that is not text', ACTIONS.infer.path, { ...init('infer'), body: new Uint8Array(2) }, false],
    ['recover with "infer"', ACTIONS.infer.path, init('infer'), true],
  ];
  it.each(bad)('refuses %s', (_, path, request, recover) => {
    expect(() => checkNativeRequest(path, request, recover)).toThrow(AssistanceCode.hostInvalid);
  });
});

describe('results of the desktop host', () => {
  const ok = (body: string, contentType: string | null = 'application/json') => ({ status: 200, contentType, body });
  it.each([
    ['a record', 'connection', ok('{"available":false}'), 200, '{"available":false}'],
    ['a charset in any case', 'infer', ok('{"text":"OK"}', 'Application/JSON; Charset=UTF-8'), 200, '{"text":"OK"}'],
    ['a refusal without body', 'infer', { status: 403, contentType: null, body: '' }, 403, ''],
    ['a 204 on "disconnect"', 'disconnect', { status: 204, contentType: null, body: '' }, 204, ''],
    ['an answer of exactly 65536 bytes', 'select', ok('x'.repeat(65_536)), 200, 'x'.repeat(65_536)],
  ] as const)('presents %s as an HTTP answer', async (_, action, value, status, body) => {
    const response = nativeAnswer(ACTIONS[action], value);
    expect(response.status).toBe(status);
    expect(response.headers.get('content-type')).toBe(value.contentType);
    expect(await response.text()).toBe(body);
  });

  it.each([
    ['an extra member', 'connection', { ...ok('{}'), headers: {} }],
    ['a missing member', 'connection', { status: 200, body: '{}' }],
    ['a status of 199', 'connection', { status: 199, contentType: null, body: '' }],
    ['a status of 600', 'connection', { status: 600, contentType: null, body: '' }],
    ['a fractional status', 'connection', { status: 200.5, contentType: null, body: '' }],
    ['a refusal with a body', 'infer', { status: 500, contentType: null, body: 'oops' }],
    ['a refusal with a content type', 'infer', { status: 500, contentType: 'application/json', body: '' }],
    ['a successful "connection" without type', 'connection', ok('{}', null)],
    ['a successful "connect" without type', 'connect', ok('{}', null)],
    ['a successful "infer" without type', 'infer', ok('{}', null)],
    ['another content type', 'infer', ok('{}', 'text/html')],
    ['a 204 with a body', 'select', { status: 204, contentType: null, body: '{}' }],
    ['a "connection" answer one byte over 65536', 'connection', ok('x'.repeat(65_537))],
    ['an "infer" answer one byte over 8388608', 'infer', ok('x'.repeat(8_388_609))],
    ['not an object', 'infer', 'text'],
  ] as const)('refuses %s', (_, action, value) => {
    expect(() => nativeAnswer(ACTIONS[action], value)).toThrow(AssistanceCode.hostInvalid);
  });
});

describe('the relay through the host bridge', () => {
  it('sends the command record and cancels an aborted call once', async () => {
    const pending = deferred<unknown>();
    const invoke = vi.fn(async (command: string, _args?: Record<string, unknown>) => (command === 'assistance_request' ? pending.promise : null));
    const transport = nativeTransport({ invoke });
    const controller = new AbortController();
    const requestId = crypto.randomUUID();
    const request = requestInit(ACTIONS.infer, csrf, '{"a":1}', controller.signal);
    const sent = transport.send(ACTIONS.infer.path, request, { requestId, recover: false });
    expect(invoke).toHaveBeenCalledWith('assistance_request', { requestId, action: 'infer', csrf, body: '{"a":1}' });
    controller.abort();
    controller.abort();
    await expect(sent).rejects.toThrow(AssistanceCode.revoked);
    expect(invoke.mock.calls.filter(([c]) => c === 'assistance_cancel')).toEqual([['assistance_cancel', { requestId }]]);
    pending.resolve({ status: 200, contentType: 'application/json', body: '{"text":"late"}' });
  });

  it('passes recover only with "connection" and turns a rejection string into its code', async () => {
    const invoke = vi.fn(async () => Promise.reject(AssistanceCode.hostUnavailable));
    const transport = nativeTransport({ invoke });
    const sent = transport.send(ACTIONS.connection.path, init('connection'), { requestId: crypto.randomUUID(), recover: true });
    await expect(sent).rejects.toThrow(AssistanceCode.hostUnavailable);
    expect((invoke.mock.calls[0] as unknown[])[1]).toMatchObject({ action: 'connection', recover: true });
  });
});
