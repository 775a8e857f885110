// The program as the desktop host meets it: launched with a descriptor,
// called over loopback with the host's headers, signing in against the
// provider stand-in.
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'bun:test';
import { randomUUID } from 'node:crypto';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProvider } from '../tests/stand-ins/provider.mjs';
import { isAuthorizationRecord, isConnectionRecord } from './contract.mjs';
import { ACCOUNTS_FILE } from './storage.mjs';
import { startProgram, storageFolder } from './testing.mjs';

const AUTH_HOST = 'auth.openai.com';

let provider;
let storage;
let program;

beforeAll(async () => {
  provider = await startProvider({
    accounts: [
      { email: 'autrice@example.test', sub: 'user-1', plan: true },
      { email: 'second@example.test', sub: 'user-2', plan: true },
      { email: 'sans-abonnement@example.test', sub: 'user-3', plan: false },
    ],
  });
});
afterAll(() => provider.close());
afterEach(async () => {
  await program?.stop();
  program = null;
  storage?.remove();
  storage = null;
  provider.useAccount(0);
});

async function start(env = {}, hostId = undefined) {
  storage ??= storageFolder();
  program = await startProgram({ storage: storage.dir, env: { ...provider.env, ...env }, hostId });
  return program;
}

/** connection, connect, the browser's round trip, connection again. */
async function signIn(p, asked = {}) {
  await p.connection();
  const connect = await p.action('connect', asked);
  expect(connect.status).toBe(200);
  expect(isAuthorizationRecord(connect.json, AUTH_HOST)).toBe(true);
  const browser = await provider.approve(connect.json.url);
  const after = await p.connection();
  return { connect, browser, after };
}

describe('who may call', () => {
  test('refuses forged capabilities, other hosts and origins, stale tokens and replayed ids', async () => {
    const p = await start();
    const ok = await p.connection();
    expect(ok.status).toBe(200);
    expect(ok.type).toBe('application/json');
    expect(isConnectionRecord(ok.json)).toBe(true);
    expect(ok.json).toMatchObject({ phase: 'disconnected', models: [], account: 'ChatGPT', retention: 'available' });

    const reused = randomUUID();
    expect((await p.call('/assistance/connection', { method: 'GET', requestId: reused })).status).toBe(200);
    const cases = [
      ['a forged capability', { method: 'GET', override: { 'x-mirl-native-capability': 'f'.repeat(64) } }, 403],
      ['no capability', { method: 'GET', override: { 'x-mirl-native-capability': null } }, 403],
      ['another host name', { method: 'GET', override: { host: `localhost:${p.port}` } }, 421],
      ['an upper-case request id', { method: 'GET', requestId: randomUUID().toUpperCase() }, 400],
      ['a request id used before', { method: 'GET', requestId: reused }, 409],
      ['a foreign origin', { body: '{}', override: { origin: 'http://127.0.0.1:1' } }, 403],
      ['a POST without origin', { body: '{}', override: { origin: null } }, 403],
      ['another content type', { body: '{}', override: { 'content-type': 'text/plain' } }, 415],
      ['no session token', { body: '{}', override: { 'x-mirl-assistance': null } }, 403],
      ['another session token', { body: '{}', override: { 'x-mirl-assistance': randomUUID() } }, 403],
      ['a duplicate key', { body: '{"remember":true,"remember":false}' }, 400],
      ['a body over 512 KiB', { body: JSON.stringify({ remember: true, pad: 'x'.repeat(524288) }) }, 413],
    ];
    for (const [what, options, status] of cases) {
      const path = options.method === 'GET' ? '/assistance/connection' : '/assistance/connect';
      expect([what, (await p.call(path, options)).status]).toEqual([what, status]);
    }
    expect((await p.call('/assistance/other', { method: 'GET' })).status).toBe(404);
    expect((await p.call('/assistance/connection', { body: '{}' })).status).toBe(405);
    // Nothing of that reached the provider.
    expect(provider.state.log.filter((l) => l.includes('authorize'))).toEqual([]);
  });

  test('a cancellation that arrives first refuses its request', async () => {
    const p = await start();
    await p.connection();
    const id = randomUUID();
    const cancel = await p.call('/native/cancel', { body: JSON.stringify({ requestId: id }), override: { 'x-mirl-request-id': null } });
    expect(cancel.status).toBe(200);
    expect((await p.call('/assistance/connect', { body: '{}', requestId: id })).status).toBe(409);
  });
});

describe('signing in', () => {
  test('remembers the account owner-only and finds it again after a restart', async () => {
    const p = await start();
    const { connect, browser, after } = await signIn(p, { remember: true });
    const query = new URL(connect.json.url).searchParams;
    expect(query.get('code_challenge_method')).toBe('S256');
    expect(query.get('redirect_uri')).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/callback$/);
    expect(browser.status).toBe(200);
    expect(browser.text).toContain('Vous pouvez revenir à Mirl.');
    expect(isConnectionRecord(after.json)).toBe(true);
    expect(after.json).toMatchObject({
      phase: 'connected',
      account: 'autrice@example.test',
      retention: 'remembered',
      models: [
        { id: 'stand-in-large', name: 'Stand-in Large' },
        { id: 'stand-in-small', name: 'stand-in-small' },
      ],
    });
    expect(after.json.profiles).toEqual([{ id: after.json.profileId, label: 'autrice@example.test', phase: 'connected' }]);

    const file = join(storage.dir, ACCOUNTS_FILE);
    expect(statSync(file).mode & 0o777).toBe(0o600);
    expect(readFileSync(file, 'utf8')).not.toContain('"phase"');

    // The callback is spent: replaying it changes nothing.
    const replay = await fetch(browser.callback).then((r) => r.status, () => 'refused');
    expect(replay).not.toBe(200);
    expect((await p.connection()).json.phase).toBe('connected');

    await p.stop();
    const again = await start({}, p.hostId);
    const back = await again.connection();
    expect(back.json).toMatchObject({ phase: 'connected', account: 'autrice@example.test', retention: 'remembered' });
  });

  test('without "remember" nothing is written, and a callback with another state fails', async () => {
    const p = await start();
    await p.connection();
    const connect = await p.action('connect', {});
    const url = new URL(connect.json.url);
    const forged = await fetch(`${url.searchParams.get('redirect_uri')}?code=x&state=forged`);
    expect(forged.status).toBe(400);
    expect((await p.connection()).json.phase).toBe('authorizing');
    await provider.approve(connect.json.url);
    const after = await p.connection();
    expect(after.json).toMatchObject({ phase: 'connected', retention: 'available' });
    expect(existsSync(join(storage.dir, ACCOUNTS_FILE))).toBe(false);
  });

  test('several accounts: add one, select either, an account without plan is identity-only', async () => {
    const p = await start();
    const first = (await signIn(p)).after.json;
    provider.useAccount(1);
    const second = (await signIn(p, { newProfile: true })).after.json;
    expect(second.profiles.map((x) => x.label)).toEqual(['autrice@example.test', 'second@example.test']);
    expect(second.account).toBe('second@example.test');

    const back = await p.action('select', { profileId: first.profileId });
    expect(back.status).toBe(200);
    expect(back.json).toMatchObject({ account: 'autrice@example.test', profileId: first.profileId, phase: 'connected' });
    expect((await p.action('select', { profileId: 'unknown' })).status).toBe(409);

    provider.useAccount(2);
    const third = (await signIn(p, { newProfile: true })).after.json;
    expect(third).toMatchObject({ phase: 'identity-only', account: 'sans-abonnement@example.test', models: [] });
    expect(isConnectionRecord(third)).toBe(true);
  });

  test('cancelling the "connect" request abandons the sign-in', async () => {
    const p = await start();
    await p.connection();
    const id = randomUUID();
    const connect = await p.call('/assistance/connect', { body: '{}', requestId: id });
    expect((await p.connection()).json.phase).toBe('authorizing');
    await p.call('/native/cancel', { body: JSON.stringify({ requestId: id }), override: { 'x-mirl-request-id': null } });
    expect((await p.connection()).json.phase).toBe('disconnected');
    // The listener is gone with the attempt.
    await expect(fetch(new URL(connect.json.url).searchParams.get('redirect_uri'))).rejects.toThrow();
  });

  test('disconnecting forgets the account and ends the session token', async () => {
    const p = await start();
    const { after } = await signIn(p, { remember: true });
    const old = after.json.csrf;
    expect((await p.action('disconnect', {})).status).toBe(200);
    expect((await p.action('disconnect', {})).status).toBe(403);
    const now = await p.connection();
    expect(now.json.csrf).not.toBe(old);
    expect(now.json).toMatchObject({ phase: 'disconnected', models: [] });
    expect(now.json.profiles).toBeUndefined();
    expect(existsSync(join(storage.dir, ACCOUNTS_FILE))).toBe(false);
  });
});

describe('inference', () => {
  test('completes with the chosen model, refreshes a lapsed token, refuses an unknown model', async () => {
    const p = await start();
    await signIn(p);
    const body = JSON.stringify({ model: 'stand-in-large', instructions: 'Connection check only.', input: 'Réponds uniquement OK' });
    const ok = await p.call('/assistance/infer', { body });
    expect(ok.status).toBe(200);
    expect(ok.json).toEqual({ text: 'OK' });

    provider.expireAccess();
    const refreshes = provider.state.refreshes;
    expect((await p.call('/assistance/infer', { body })).json).toEqual({ text: 'OK' });
    expect(provider.state.refreshes).toBe(refreshes + 1);

    const unknown = JSON.stringify({ model: 'other', instructions: '', input: 'x' });
    expect((await p.call('/assistance/infer', { body: unknown })).status).toBe(409);
    const reordered = JSON.stringify({ instructions: '', model: 'stand-in-large', input: 'x' });
    expect((await p.call('/assistance/infer', { body: reordered })).status).toBe(400);
  });

  test('a cancellation stops the model call under way', async () => {
    const p = await start();
    await signIn(p);
    let started;
    const waiting = new Promise((r) => (started = r));
    provider.state.reply = (_, { closed }) =>
      new Promise((resolve) => {
        started();
        const poll = setInterval(() => closed() && (clearInterval(poll), resolve('late')), 10);
      });
    const id = randomUUID();
    const body = JSON.stringify({ model: 'stand-in-large', instructions: 'i', input: 'long work' });
    const call = p.call('/assistance/infer', { body, requestId: id });
    await waiting;
    const aborted = provider.state.aborted;
    await p.call('/native/cancel', { body: JSON.stringify({ requestId: id }), override: { 'x-mirl-request-id': null } });
    expect((await call).status).toBe(409);
    while (provider.state.aborted === aborted) await Bun.sleep(5);
    provider.state.reply = () => 'OK';
  });
});

describe('launch', () => {
  test('a malformed descriptor or setting ends the program without a ready line', async () => {
    storage = storageFolder();
    await expect(startProgram({ storage: storage.dir, hostId: 'urn:uuid:not-a-uuid' })).rejects.toThrow(/ended with 2/);
    await expect(
      startProgram({ storage: storage.dir, env: { MIRL_ASSISTANCE_TOKEN_URL: 'http://provider.example/token' } }),
    ).rejects.toThrow(/ended with 2/);
  });

  test('remembered accounts of another host are not used', async () => {
    const p = await start();
    await signIn(p, { remember: true });
    await p.stop();
    const file = join(storage.dir, ACCOUNTS_FILE);
    const text = readFileSync(file, 'utf8');
    program = await startProgram({ storage: storage.dir, env: provider.env });
    expect((await program.connection()).json.phase).toBe('disconnected');
    await program.stop();
    // And a file that is not strict JSON is ignored, not half read.
    writeFileSync(file, text.replace('"version":1', '"version":1,"version":1'));
    program = await startProgram({ storage: storage.dir, env: provider.env, hostId: p.hostId });
    expect((await program.connection()).json.phase).toBe('disconnected');
    await program.stop();
    writeFileSync(file, text);
    program = await startProgram({ storage: storage.dir, env: provider.env, hostId: p.hostId });
    expect((await program.connection()).json.phase).toBe('connected');
  });
});
