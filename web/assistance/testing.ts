// Shared by the assistance tests: a stand-in assistance host answering the contract in memory.
import { actionAt, type ActionName } from './actions';
import { AssistanceCode } from './errors';
import { BARE_AUTHORIZATION_URL, type AssistanceModel, type AssistanceProfile, type Phase, type Retention } from './records';
import type { AssistanceTransport } from './transport';

/** One call the stand-in received. */
export interface FakeCall {
  readonly action: ActionName;
  readonly requestId: string;
  readonly csrf: string | null;
  readonly body: string | null;
  readonly recover: boolean;
}

/** The stand-in's account state, changed by the calls and by the test. */
export interface FakeAccount {
  phase: Phase;
  account: string;
  models: AssistanceModel[];
  retention?: Retention;
  profiles?: AssistanceProfile[];
  profileId?: string;
}

/** A stand-in assistance host. */
export interface FakeHost {
  readonly transport: AssistanceTransport;
  readonly calls: FakeCall[];
  readonly account: FakeAccount;
  /** The session token of the current connection. */
  csrf: string;
  /** The model's reply to an inference. */
  reply: (request: { model: string; instructions: string; input: string }, signal: AbortSignal) => string | Promise<string>;
  /** Answers these statuses instead of the action's own. */
  readonly statuses: Partial<Record<ActionName, number>>;
  /** Request ids whose authorization was opened, and cancelled ones (native). */
  readonly opened: string[];
  readonly cancelled: string[];
  /** Offers no assistance at all ({"available": false}). */
  absent: boolean;
  /** The author approved the sign-in in the browser. */
  approve(): void;
}

const json = (value: unknown) => new Response(JSON.stringify(value), { status: 200, headers: { 'content-type': 'application/json' } });

/** A stand-in host of kind `kind`, signed in with two models unless told otherwise. */
export function fakeHost(kind: 'web' | 'native' = 'web', account: Partial<FakeAccount> = {}): FakeHost {
  const host: FakeHost = {
    calls: [],
    account: {
      phase: 'connected',
      account: 'autrice@example.test',
      models: [
        { id: 'large', name: 'Grand modèle' },
        { id: 'small', name: 'Petit modèle' },
      ],
      ...account,
    },
    csrf: crypto.randomUUID(),
    reply: (r) => (r.input === 'Réponds uniquement OK' ? 'OK' : '{}'),
    statuses: {},
    opened: [],
    cancelled: [],
    absent: false,
    approve() {
      host.account.phase = 'connected';
    },
    transport: {
      kind,
      async send(path, init, { requestId, recover }) {
        const action = actionAt(path);
        if (!action) return new Response(null, { status: 404 });
        const headers = new Headers(init.headers);
        const body = typeof init.body === 'string' ? init.body : null;
        const csrf = headers.get('x-mirl-assistance');
        host.calls.push({ action: action.name, requestId, csrf, body, recover });
        const status = host.statuses[action.name];
        if (status) return new Response(null, { status });
        if (action.name !== 'connection' && csrf !== host.csrf) return new Response(null, { status: 403 });
        const a = host.account;
        switch (action.name) {
          case 'connection':
            if (host.absent) return json({ available: false });
            return json({
              phase: a.phase,
              csrf: host.csrf,
              models: a.phase === 'connected' ? a.models : [],
              account: a.account,
              ...(a.retention ? { retention: a.retention } : {}),
              ...(a.profiles ? { profiles: a.profiles } : {}),
              ...(a.profileId ? { profileId: a.profileId } : {}),
            });
          case 'connect':
            a.phase = 'authorizing';
            return json({ url: kind === 'native' ? BARE_AUTHORIZATION_URL : `${BARE_AUTHORIZATION_URL}?state=s&code_challenge=c` });
          case 'disconnect':
            a.phase = 'disconnected';
            return json({});
          case 'select':
            a.profileId = (JSON.parse(body ?? '{}') as { profileId: string }).profileId;
            return json({});
          case 'infer': {
            const signal = init.signal ?? new AbortController().signal;
            const text = await Promise.race([
              Promise.resolve(host.reply(JSON.parse(body ?? '{}'), signal)),
              new Promise<never>((_, reject) => signal.addEventListener('abort', () => reject(new Error(AssistanceCode.revoked)), { once: true })),
            ]);
            return json({ text });
          }
        }
      },
      ...(kind === 'native'
        ? {
            openAuthorization: async (requestId: string) => void host.opened.push(requestId),
            cancel: async (requestId: string) => void host.cancelled.push(requestId),
          }
        : {}),
    },
  };
  return host;
}
