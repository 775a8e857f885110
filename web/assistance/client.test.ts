import { describe, expect, it } from 'vitest';
import { deferred } from '../testing';
import { AssistanceClient } from './client';
import { AssistanceCode } from './errors';
import { BARE_AUTHORIZATION_URL } from './records';
import { fakeHost } from './testing';
import type { AssistanceTransport } from './transport';

const answering = (response: () => Response): AssistanceTransport => ({ kind: 'web', send: async () => response() });
const typed = (body: BodyInit | null, type = 'application/json', status = 200) => new Response(body, { status, headers: { 'content-type': type } });

describe('the assistance client', () => {
  it('keeps the record and token of "connection" and sends them on', async () => {
    const host = fakeHost();
    const client = new AssistanceClient(host.transport);
    const record = await client.connection();
    expect(record?.phase).toBe('connected');
    expect(client.csrf).toBe(host.csrf);
    expect(await client.infer('large', 'i', 'Réponds uniquement OK')).toBe('OK');
    expect(host.calls.map((c) => [c.action, c.csrf])).toEqual([
      ['connection', null],
      ['infer', host.csrf],
    ]);
    // An inference keeps the session: a second one is still possible.
    expect(await client.infer('large', 'i', 'Réponds uniquement OK')).toBe('OK');
  });

  it.each([
    ['a 404', () => new Response(null, { status: 404 })],
    ['a 503', () => new Response(null, { status: 503 })],
    ['the absence record', () => typed('{"available":false}')],
  ])('reads %s as no assistance', async (_, response) => {
    const client = new AssistanceClient(answering(response));
    expect(await client.connection()).toBeNull();
    expect(client.csrf).toBeNull();
  });

  it.each([
    ['another status', () => new Response(null, { status: 500 }), AssistanceCode.hostUnavailable],
    ['a page instead of JSON', () => typed('<html>', 'text/html'), AssistanceCode.hostInvalid],
    ['broken UTF-8', () => typed(new Uint8Array([0x7b, 0xff, 0x7d])), AssistanceCode.hostInvalid],
    ['a body over 65536 bytes', () => typed(`{"x":"${'a'.repeat(65_536)}"}`), AssistanceCode.limit],
    ['a record with an extra member', () => typed('{"phase":"connected","csrf":"a","models":[],"account":"a","debug":1}'), AssistanceCode.hostInvalid],
  ])('refuses %s', async (_, response, code) => {
    const client = new AssistanceClient(answering(response));
    await expect(client.connection()).rejects.toThrow(code);
  });

  it('discards a result that arrives after a later call started', async () => {
    const first = deferred<Response>();
    let calls = 0;
    const client = new AssistanceClient({ kind: 'web', send: () => (++calls === 1 ? first.promise : Promise.resolve(typed('{"available":false}'))) });
    const late = client.connection();
    await client.connection();
    first.resolve(typed('{"phase":"connected","csrf":"a","models":[],"account":"a"}'));
    await expect(late).rejects.toThrow(AssistanceCode.revoked);
    expect(client.metadata).toBeNull();
  });

  it('forgets the session after a failed inference, not after a cancelled one', async () => {
    const host = fakeHost();
    const client = new AssistanceClient(host.transport);
    await client.connection();
    const controller = new AbortController();
    host.reply = () => new Promise(() => undefined);
    const pending = client.infer('large', 'i', 'x', controller.signal);
    controller.abort();
    await expect(pending).rejects.toThrow(AssistanceCode.revoked);
    expect(client.csrf).toBe(host.csrf);
    host.statuses.infer = 502;
    await expect(client.infer('large', 'i', 'x')).rejects.toThrow(AssistanceCode.hostUnavailable);
    expect(client.csrf).toBeNull();
  });

  it('refuses an inference body over 524288 bytes before sending', async () => {
    const host = fakeHost();
    const client = new AssistanceClient(host.transport);
    await client.connection();
    await expect(client.infer('large', 'i', 'é'.repeat(262_144))).rejects.toThrow(AssistanceCode.limit);
    expect(host.calls.map((c) => c.action)).toEqual(['connection']);
  });

  it('signs in through the desktop host: the bare address, then the authorization opened once', async () => {
    const host = fakeHost('native', { phase: 'disconnected' });
    const client = new AssistanceClient(host.transport);
    await client.connection();
    expect(await client.connect({ remember: true })).toBe(BARE_AUTHORIZATION_URL);
    const connect = host.calls.find((c) => c.action === 'connect');
    expect(connect?.body).toBe('{"remember":true}');
    expect(host.opened).toEqual([connect?.requestId]);
  });

  it('refuses a full address from the desktop host, which must keep it', async () => {
    const host = fakeHost('native', { phase: 'disconnected' });
    const transport: AssistanceTransport = {
      ...host.transport,
      send: async (path, init, options) =>
        path.endsWith('/connect') ? typed(JSON.stringify({ url: `${BARE_AUTHORIZATION_URL}?state=s` })) : host.transport.send(path, init, options),
    };
    const client = new AssistanceClient(transport);
    await client.connection();
    await expect(client.connect({})).rejects.toThrow(AssistanceCode.hostUnavailable);
    expect(host.opened).toEqual([]);
  });

  it('runs one native sign-in at a time', async () => {
    const host = fakeHost('native', { phase: 'disconnected' });
    const gate = deferred<void>();
    const transport: AssistanceTransport = { ...host.transport, openAuthorization: () => gate.promise };
    const client = new AssistanceClient(transport);
    await client.connection();
    const first = client.connect({});
    await new Promise((r) => setTimeout(r, 0));
    await expect(client.connect({})).rejects.toThrow(AssistanceCode.hostUnavailable);
    // The refused second attempt leaves the first one running.
    gate.resolve();
    await expect(first).resolves.toBe(BARE_AUTHORIZATION_URL);
  });
});
