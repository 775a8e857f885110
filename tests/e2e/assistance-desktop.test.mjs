// Writing assistance through the real desktop host: the page's three
// commands reach the installed assistance program, which signs in against
// the provider stand-in on loopback (the test plays the author's browser),
// lists its models, runs a completion, is cancelled, remembers the sign-in
// across a restart and forgets it on disconnecting.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startProvider } from '../stand-ins/provider.mjs';
import { startDesktop, startSession, until } from './lib/desktop.mjs';

const HOST_UNAVAILABLE = 'MIRL_ASSISTANCE_HOST_UNAVAILABLE';
const HOST_INVALID = 'MIRL_ASSISTANCE_HOST_INVALID';

// Runs in the page: one assistance command, its result or its rejection text.
const PAGE_HELPERS = `
  const invoke = (c, a) => __MIRL_HOST__.invoke(c, a).then((value) => ({ value }), (error) => ({ error }));
  const request = (action, extra = {}) => invoke('assistance_request', { requestId: crypto.randomUUID(), action, ...extra });
  const body = (r) => JSON.parse(r.value.body);
`;

describe('assistance in the desktop app', () => {
  let desktop;
  let provider;
  let session;
  let opened;
  let env;

  const page = async (script, args = []) => {
    const r = await session.run(PAGE_HELPERS + script, args);
    assert.equal(r.ok, true, r.value);
    return r.value;
  };
  const openedAddresses = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
  const storage = () => join(desktop.env.XDG_DATA_HOME, 'app.mirl.writer', 'assistance');

  before(async () => {
    provider = await startProvider();
    desktop = await startDesktop();
    opened = join(desktop.home, 'opened-addresses');
    env = { ...provider.env, MIRL_TEST_OPENED_ADDRESSES: opened };
    session = await startSession(desktop, env);
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
    await provider?.close();
  });

  test('signs in, completes and keeps every secret on the native side', async () => {
    const first = await page(`
      const before = await request('infer', { csrf: 'a'.repeat(64), body: '{}' });
      const c = await request('connection');
      return { before, record: c.value, connection: body(c) };`);
    assert.deepEqual(first.before, { error: HOST_UNAVAILABLE }, 'nothing runs before a "connection"');
    assert.deepEqual(Object.keys(first.record).sort(), ['body', 'contentType', 'status']);
    assert.equal(first.record.status, 200);
    assert.equal(first.record.contentType, 'application/json');
    assert.equal(first.connection.phase, 'disconnected');
    assert.match(first.connection.csrf, /^[0-9a-f]{64}$/, "the page holds the host's token, not the program's");
    assert.equal(first.record.body.includes('127.0.0.1'), false);

    const connect = await page(
      `
      const r = await request('connect', { csrf: args[0], body: JSON.stringify({ remember: true }) });
      const requestId = crypto.randomUUID();
      const own = await invoke('assistance_request', { requestId, action: 'connect', csrf: args[0], body: '{"remember":true}' });
      const openedOther = await invoke('assistance_open_authorization', { requestId: crypto.randomUUID() });
      const open = await invoke('assistance_open_authorization', { requestId });
      const again = await invoke('assistance_open_authorization', { requestId });
      return { first: body(r), url: body(own).url, openedOther, open, again };`,
      [first.connection.csrf],
    );
    assert.equal(connect.url, 'https://auth.openai.com/api/accounts/authorize');
    assert.deepEqual(connect.openedOther, { error: HOST_UNAVAILABLE });
    assert.deepEqual(connect.open, { value: null });
    assert.deepEqual(connect.again, { error: HOST_UNAVAILABLE }, 'an authorization opens once');
    const addresses = openedAddresses();
    assert.equal(addresses.length, 1);
    const address = new URL(addresses[0]);
    assert.equal(address.origin + address.pathname, connect.url);
    assert.equal(address.searchParams.get('code_challenge_method'), 'S256');

    // The author signs in in the browser; the provider sends the browser back to the program.
    const browser = await provider.approve(addresses[0]);
    assert.equal(browser.status, 200);
    assert.match(browser.text, /Connexion terminée/);

    const signedIn = await page(`
      const c = await request('connection');
      const record = body(c);
      const model = record.models[0].id;
      const check = await request('infer', { csrf: record.csrf, body: JSON.stringify({ model, instructions: 'Connection check only. Return exactly OK, with no whitespace or other text.', input: 'Réponds uniquement OK' }) });
      const stale = await request('infer', { csrf: 'b'.repeat(64), body: '{}' });
      const badArgs = await request('connection', { csrf: record.csrf });
      const badId = await invoke('assistance_request', { requestId: 'NOT-AN-ID', action: 'connection' });
      return { record, check: body(check), stale, badArgs, badId };`);
    assert.equal(signedIn.record.phase, 'connected');
    assert.equal(signedIn.record.account, 'autrice@example.test');
    assert.equal(signedIn.record.retention, 'remembered');
    assert.deepEqual(signedIn.record.models.map((m) => m.id), ['stand-in-large', 'stand-in-small']);
    assert.deepEqual(signedIn.check, { text: 'OK' });
    assert.deepEqual(signedIn.stale, { error: HOST_UNAVAILABLE });
    assert.deepEqual(signedIn.badArgs, { error: HOST_INVALID });
    assert.deepEqual(signedIn.badId, { error: HOST_INVALID });

    const dir = storage();
    assert.equal(statSync(dir).mode & 0o777, 0o700);
    assert.equal(statSync(join(dir, 'accounts-v1.json')).mode & 0o777, 0o600);
    assert.match(readFileSync(join(dir, 'host-id'), 'utf8'), /^urn:uuid:[0-9a-f-]{36}\n$/);
  });

  test('cancelling stops the model call under way', async () => {
    let started;
    const waiting = new Promise((r) => (started = r));
    provider.state.reply = (_, { closed }) =>
      new Promise((resolve) => {
        started();
        const poll = setInterval(() => closed() && (clearInterval(poll), resolve('late')), 10);
      });
    const aborted = provider.state.aborted;
    try {
      const run = session.run(
        PAGE_HELPERS +
          `
        const c = body(await request('connection'));
        const requestId = crypto.randomUUID();
        globalThis.__pendingInfer = invoke('assistance_request', { requestId, action: 'infer', csrf: c.csrf,
          body: JSON.stringify({ model: 'stand-in-large', instructions: 'i', input: 'long work' }) });
        globalThis.__pendingId = requestId;
        return requestId;`,
      );
      assert.equal((await run).ok, true);
      await waiting;
      const result = await page(`
        const cancel = await invoke('assistance_cancel', { requestId: globalThis.__pendingId });
        return { cancel, infer: await globalThis.__pendingInfer };`);
      assert.deepEqual(result, { cancel: { value: null }, infer: { error: HOST_UNAVAILABLE } });
      await until(() => provider.state.aborted > aborted, 10000, 'the provider call to stop');
    } finally {
      provider.state.reply = () => 'OK';
    }
  });

  test('the sign-in is remembered across a restart and forgotten on disconnecting', async () => {
    await session.stop();
    session = await startSession(desktop, env);
    const back = await page(`
      const c = body(await request('connection'));
      const out = await request('disconnect', { csrf: c.csrf, body: '{}' });
      const after = body(await request('connection'));
      return { phase: c.phase, account: c.account, disconnect: out.value.status, after: after.phase, profiles: after.profiles ?? null };`);
    assert.deepEqual(back, { phase: 'connected', account: 'autrice@example.test', disconnect: 200, after: 'disconnected', profiles: null });
    assert.equal(existsSync(join(storage(), 'accounts-v1.json')), false);
  });
});
