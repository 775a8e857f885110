/**
 * A stand-in for the language-model provider, on loopback only: its
 * authorization page (which approves at once, as an author signing in would),
 * its token endpoint with PKCE and refresh, the model list and completions.
 * Tokens are random per run; nothing here is a real credential.
 * Runs under Node and Bun.
 */
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';

const b64url = (buf) => Buffer.from(buf).toString('base64url');
const token = (prefix) => `${prefix}-${randomBytes(24).toString('base64url')}`;

function idToken(claims) {
  return `${b64url(JSON.stringify({ alg: 'none', typ: 'JWT' }))}.${b64url(JSON.stringify(claims))}.c3RhbmQtaW4`;
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

/**
 * Starts the stand-in.
 * @param {{
 *   clientId?: string,
 *   accounts?: { email: string, sub: string, plan?: boolean }[],
 *   models?: { id: string, display_name?: string }[],
 *   expiresIn?: number,
 *   reply?: (request: { model: string, instructions: string, input: string }) => string | Promise<string>,
 * }} [options]
 */
export async function startProvider(options = {}) {
  const clientId = options.clientId ?? 'mirl-writer';
  const accounts = options.accounts ?? [{ email: 'autrice@example.test', sub: 'user-1', plan: true }];
  const state = {
    nextAccount: 0,
    codes: new Map(), // code -> { challenge, redirectUri, account }
    refresh: new Map(), // refresh token -> account
    access: new Map(), // access token -> { account, expiresAt }
    models: options.models ?? [{ id: 'stand-in-large', display_name: 'Stand-in Large' }, { id: 'stand-in-small' }],
    reply: options.reply ?? ((r) => (r.input === 'Réponds uniquement OK' ? 'OK' : `reply to ${r.input.length} characters`)),
    expiresIn: options.expiresIn ?? 3600,
    completions: 0,
    aborted: 0,
    refreshes: 0,
    log: [],
  };

  function issue(account) {
    const access = token('access');
    const refresh = token('refresh');
    state.access.set(access, { account, expiresAt: Date.now() + state.expiresIn * 1000 });
    state.refresh.set(refresh, account);
    return {
      access_token: access,
      refresh_token: refresh,
      id_token: idToken({ sub: account.sub, email: account.email }),
      token_type: 'Bearer',
      expires_in: state.expiresIn,
    };
  }

  function bearerAccount(req) {
    const m = /^Bearer (\S+)$/.exec(req.headers.authorization ?? '');
    const entry = m && state.access.get(m[1]);
    return entry && entry.expiresAt > Date.now() ? entry.account : null;
  }

  const send = (res, status, value) => {
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(value === undefined ? '' : JSON.stringify(value));
  };

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    state.log.push(`${req.method} ${url.pathname}`);
    try {
      if (req.method === 'GET' && url.pathname === '/api/accounts/authorize') {
        const q = url.searchParams;
        const redirect = q.get('redirect_uri') ?? '';
        const ok =
          q.get('response_type') === 'code' &&
          q.get('client_id') === clientId &&
          /^http:\/\/127\.0\.0\.1:\d+\/callback$/.test(redirect) &&
          q.get('code_challenge_method') === 'S256' &&
          /^[A-Za-z0-9_-]{43}$/.test(q.get('code_challenge') ?? '') &&
          !!q.get('state');
        if (!ok) return send(res, 400, { error: 'invalid_request' });
        const account = accounts[state.nextAccount % accounts.length];
        const code = token('code');
        state.codes.set(code, { challenge: q.get('code_challenge'), redirectUri: redirect, account });
        const to = new URL(redirect);
        to.searchParams.set('code', code);
        to.searchParams.set('state', q.get('state'));
        res.writeHead(302, { location: to.href });
        return res.end();
      }
      if (req.method === 'POST' && url.pathname === '/oauth/token') {
        const form = new URLSearchParams(await readBody(req));
        if (form.get('client_id') !== clientId) return send(res, 401, { error: 'invalid_client' });
        if (form.get('grant_type') === 'authorization_code') {
          const entry = state.codes.get(form.get('code'));
          state.codes.delete(form.get('code'));
          const verifier = form.get('code_verifier') ?? '';
          const challenge = createHash('sha256').update(verifier).digest('base64url');
          if (!entry || entry.challenge !== challenge || entry.redirectUri !== form.get('redirect_uri'))
            return send(res, 400, { error: 'invalid_grant' });
          return send(res, 200, issue(entry.account));
        }
        if (form.get('grant_type') === 'refresh_token') {
          const account = state.refresh.get(form.get('refresh_token'));
          // Refresh tokens rotate: the one presented is spent.
          state.refresh.delete(form.get('refresh_token'));
          if (!account) return send(res, 400, { error: 'invalid_grant' });
          state.refreshes += 1;
          return send(res, 200, issue(account));
        }
        return send(res, 400, { error: 'unsupported_grant_type' });
      }
      if (req.method === 'GET' && url.pathname === '/v1/models') {
        const account = bearerAccount(req);
        if (!account) return send(res, 401, { error: 'invalid_token' });
        if (account.plan === false) return send(res, 403, { error: 'plan' });
        return send(res, 200, { object: 'list', data: state.models.map((m) => ({ object: 'model', ...m })) });
      }
      if (req.method === 'POST' && url.pathname === '/v1/responses') {
        const account = bearerAccount(req);
        const body = JSON.parse(await readBody(req));
        if (!account) return send(res, 401, { error: 'invalid_token' });
        state.completions += 1;
        let closed = false;
        res.on('close', () => {
          if (!res.writableFinished) {
            closed = true;
            state.aborted += 1;
          }
        });
        const text = await state.reply(body, { closed: () => closed });
        if (closed) return undefined;
        return send(res, 200, {
          object: 'response',
          output: [{ type: 'message', role: 'assistant', content: [{ type: 'output_text', text }] }],
        });
      }
      return send(res, 404, { error: 'not_found' });
    } catch (e) {
      return send(res, 500, { error: String(e?.message ?? e) });
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;

  return {
    base,
    state,
    /** The program's settings that point it here. */
    env: {
      MIRL_ASSISTANCE_TOKEN_URL: `${base}/oauth/token`,
      MIRL_ASSISTANCE_API_URL: `${base}/v1`,
      MIRL_ASSISTANCE_CLIENT_ID: clientId,
    },
    /** Lapses every access token issued so far, as time would. */
    expireAccess() {
      for (const entry of state.access.values()) entry.expiresAt = 0;
    },
    /**
     * Plays the author's browser: opens `address` (the provider's real
     * authorization address, which is never contacted) on this stand-in,
     * follows its answer back to the loopback callback and answers that page.
     */
    async approve(address) {
      const asked = new URL(address);
      const here = new URL(`${asked.pathname}${asked.search}`, base);
      const first = await fetch(here, { redirect: 'manual' });
      const location = first.headers.get('location');
      if (first.status !== 302 || !location) return { status: first.status, text: await first.text() };
      const back = await fetch(location, { redirect: 'manual' });
      return { status: back.status, text: await back.text(), location: back.headers.get('location'), callback: location };
    },
    /** Signs in the next approval as the account at `index` of the list. */
    useAccount(index) {
      state.nextAccount = index;
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((r) => server.close(r));
    },
  };
}
