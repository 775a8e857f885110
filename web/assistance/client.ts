/**
 * The assistance client: the contract's calls with the session token and record of the current
 * connection. Every call invalidates what came before it; a result that arrives after a later call
 * started is discarded as `MIRL_ASSISTANCE_REVOKED`.
 */
import { ACTIONS, type ActionForm } from './actions';
import { discardBody, readAnswer, readIgnoredAnswer } from './answers';
import { assistanceCode, AssistanceCode, refuse } from './errors';
import { AssistanceLimit } from './limits';
import { BARE_AUTHORIZATION_URL, readAuthorizationRecord, readConnectionRecord, readInferenceRecord, type ConnectionRecord } from './records';
import { utf8Length } from './text-rules';
import { requestInit, type AssistanceTransport } from './transport';

/** What a sign-in asks for. */
export interface ConnectOptions {
  /** Remember the sign-in on this device. */
  readonly remember?: boolean;
  /** Sign in to an additional account. */
  readonly newProfile?: boolean;
}

interface Call {
  readonly generation: number;
  readonly controller: AbortController;
  readonly requestId: string;
}

/** Calls of the assistance contract over one transport. */
export class AssistanceClient {
  /** The session token of the current connection, or null. */
  csrf: string | null = null;
  /** The last valid connection record, or null. */
  metadata: ConnectionRecord | null = null;
  /** Raised by every new call. */
  generation = 0;
  private readonly active = new Set<AbortController>();
  private connecting = false;

  constructor(readonly transport: AssistanceTransport) {}

  /** The kind of client: "web" sends to the serving origin, "native" through the desktop host. */
  get kind(): 'web' | 'native' {
    return this.transport.kind;
  }

  /** Forgets the session and aborts every call under way. */
  invalidate(): void {
    this.generation++;
    this.csrf = null;
    this.metadata = null;
    this.abortActive();
  }

  private abortActive(): void {
    for (const controller of this.active) controller.abort();
    this.active.clear();
  }

  // An inference keeps the session it is sent in: later calls need its token.
  private begin(keepSession: boolean, signal?: AbortSignal): Call {
    if (signal?.aborted) refuse(AssistanceCode.revoked);
    if (keepSession) {
      this.generation++;
      this.abortActive();
    } else {
      this.invalidate();
    }
    const controller = new AbortController();
    signal?.addEventListener('abort', () => controller.abort(), { once: true });
    this.active.add(controller);
    return { generation: this.generation, controller, requestId: crypto.randomUUID() };
  }

  private current(call: Call): void {
    if (call.generation !== this.generation || call.controller.signal.aborted) refuse(AssistanceCode.revoked);
  }

  private end(call: Call): void {
    this.active.delete(call.controller);
  }

  private async send(call: Call, action: ActionForm, csrf: string | null, body: string | null, recover = false): Promise<Response> {
    try {
      const response = await this.transport.send(action.path, requestInit(action, csrf, body, call.controller.signal), { requestId: call.requestId, recover });
      this.current(call);
      return response;
    } catch (error) {
      throw this.failure(call, error);
    }
  }

  // Aborts read as withdrawals; transport faults keep their contract code, anything else is "unavailable".
  private failure(call: Call, error: unknown): Error {
    if (call.generation !== this.generation || call.controller.signal.aborted) return new Error(AssistanceCode.revoked);
    const code = assistanceCode(error);
    return new Error(code ?? AssistanceCode.hostUnavailable);
  }

  private async read<T>(call: Call, work: () => Promise<T>): Promise<T> {
    try {
      const value = await work();
      this.current(call);
      return value;
    } catch (error) {
      throw this.failure(call, error);
    } finally {
      this.end(call);
    }
  }

  private session(): string {
    if (this.csrf === null) refuse(AssistanceCode.hostUnavailable);
    return this.csrf;
  }

  /**
   * Asks for the connection record ("connection"; `recover` lets a failed desktop assistance host
   * start again). Answers null when no assistance is offered (status 404 or 503, or the record
   * `{"available": false}`).
   */
  async connection(recover = false): Promise<ConnectionRecord | null> {
    const call = this.begin(false);
    const action = ACTIONS.connection;
    return this.read(call, async () => {
      const response = await this.send(call, action, null, null, recover && this.kind === 'native');
      if (response.status === 404 || response.status === 503) {
        await discardBody(response, action.answerLimit);
        return null;
      }
      const record = readConnectionRecord(await readAnswer(action, response));
      this.current(call);
      this.csrf = record?.csrf ?? null;
      this.metadata = record;
      return record;
    });
  }

  /**
   * Starts a sign-in ("connect"). The web client answers the authorization address the page then
   * opens; the native client has the desktop host open it in the system browser (its answer must be
   * the bare address) and answers that bare address. Aborting cancels the call at the host.
   */
  async connect(options: ConnectOptions, signal?: AbortSignal): Promise<string> {
    const native = this.kind === 'native';
    if (native && this.connecting) refuse(AssistanceCode.hostUnavailable);
    const csrf = this.session();
    const call = this.begin(false, signal);
    const action = ACTIONS.connect;
    const asked: Record<string, true> = {};
    if (options.remember) asked.remember = true;
    if (options.newProfile) asked.newProfile = true;
    this.connecting = native;
    try {
      return await this.read(call, async () => {
        const url = readAuthorizationRecord(await readAnswer(action, await this.send(call, action, csrf, JSON.stringify(asked))));
        if (!native) return url;
        if (url !== BARE_AUTHORIZATION_URL) refuse(AssistanceCode.hostUnavailable);
        this.current(call);
        await this.transport.openAuthorization?.(call.requestId);
        return url;
      });
    } finally {
      if (native) this.connecting = false;
    }
  }

  /** Chooses another account ("select"); `profileId` must be one of the record's. */
  async selectProfile(profileId: string): Promise<void> {
    const profiles = this.metadata?.profiles ?? [];
    if (!profiles.some((p) => p.id === profileId)) refuse(AssistanceCode.hostInvalid);
    const csrf = this.session();
    const call = this.begin(false);
    const action = ACTIONS.select;
    await this.read(call, async () => readIgnoredAnswer(action, await this.send(call, action, csrf, JSON.stringify({ profileId }))));
  }

  /** Signs out ("disconnect"). */
  async disconnect(): Promise<void> {
    const csrf = this.session();
    const call = this.begin(false);
    const action = ACTIONS.disconnect;
    await this.read(call, async () => readIgnoredAnswer(action, await this.send(call, action, csrf, '{}')));
  }

  /**
   * One inference ("infer"): answers the reply's text. The body must stay within 524288 bytes
   * (`MIRL_ASSISTANCE_LIMIT`). A failure other than an abort forgets the session.
   */
  async infer(model: string, instructions: string, input: string, signal?: AbortSignal): Promise<string> {
    const csrf = this.session();
    const body = JSON.stringify({ model, instructions, input });
    if (utf8Length(body) > AssistanceLimit.requestBody) refuse(AssistanceCode.limit);
    const call = this.begin(true, signal);
    const action = ACTIONS.infer;
    try {
      return await this.read(call, async () => readInferenceRecord(await readAnswer(action, await this.send(call, action, csrf, body))));
    } catch (error) {
      if (!(error instanceof Error && error.message === AssistanceCode.revoked) && call.generation === this.generation) this.invalidate();
      throw error;
    }
  }
}
