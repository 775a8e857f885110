/**
 * The connection controller, one for the page: the sign-in state, the accounts, the chosen model
 * and its verification, over one assistance client. The panel draws its state and calls its actions.
 */
import type { AssistanceClient } from './client';
import { createConnector, type Connector } from './connector';
import { AssistanceCode, isRevoked } from './errors';
import type { AssistanceProfile, ConnectionRecord, Phase, Retention } from './records';

/** Where the connection check stands for the chosen model. */
export type Verification = 'idle' | 'checking' | 'connected' | 'failed';

/** What the panel draws. */
export interface ConnectionState {
  /** "web" or "native": only the native client offers a retry. */
  readonly kind: 'web' | 'native';
  /** The last valid record; null when no assistance is offered or it could not be read. */
  readonly record: ConnectionRecord | null;
  readonly phase: Phase | null;
  /** An action (sign-in, sign-out, account choice, retry) runs. */
  readonly busy: boolean;
  /** A sign-in attempt runs: the workspace is inert meanwhile. */
  readonly signingIn: boolean;
  /** A "connection" is under way. */
  readonly refreshing: boolean;
  /** The last action failed. */
  readonly failed: boolean;
  /** Signing out failed: the removal of access is not confirmed and no model is offered. */
  readonly revocationUnconfirmed: boolean;
  readonly retention: Retention | null;
  readonly profiles: readonly AssistanceProfile[];
  readonly profileId: string | null;
  /** Model calls, when the phase is "connected" with a token and models. */
  readonly connector: Connector | null;
  /** The chosen model's id. */
  readonly model: string | null;
  readonly verification: Verification;
}

/** What the controller needs around it. */
export interface ConnectionOptions {
  readonly client: AssistanceClient;
  /** Resolves once the open work is saved; rejects (`MIRL_WORK_NOT_SAVED`) otherwise. */
  saved(): Promise<void>;
  /** The web client's sign-in: the page goes to the provider's authorization address. */
  navigate(url: string): void;
  /** The page came back from the provider's sign-in ("#assistance" at load). */
  readonly returning?: boolean;
  /** Where focus and visibility are heard (the page's own by default). */
  readonly window?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  readonly document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
}

/** The sign-in state of the page and its actions. */
export class ConnectionController {
  private snapshot: ConnectionState;
  private readonly listeners = new Set<() => void>();
  private refreshSerial = 0;
  private attempt: AbortController | null = null;
  private verifying: AbortController | null = null;
  private closed = false;
  private started: Promise<void> | null = null;
  private readonly detach: () => void;

  constructor(private readonly options: ConnectionOptions) {
    const { client } = options;
    this.snapshot = {
      kind: client.kind,
      record: null,
      phase: null,
      busy: false,
      signingIn: false,
      refreshing: false,
      failed: false,
      revocationUnconfirmed: false,
      retention: null,
      profiles: [],
      profileId: null,
      connector: null,
      model: null,
      verification: 'idle',
    };
    const win = options.window ?? (typeof window === 'undefined' ? null : window);
    const doc = options.document ?? (typeof document === 'undefined' ? null : document);
    // Back from the system browser's sign-in: the desktop window gains focus or becomes visible.
    const onFocus = () => {
      const s = this.snapshot;
      if (s.kind !== 'native' || s.phase !== 'authorizing' || s.busy || s.refreshing) return;
      if (doc && doc.visibilityState === 'hidden') return;
      void this.refresh({ returning: true }).catch(() => undefined);
    };
    win?.addEventListener('focus', onFocus);
    doc?.addEventListener('visibilitychange', onFocus);
    this.detach = () => {
      win?.removeEventListener('focus', onFocus);
      doc?.removeEventListener('visibilitychange', onFocus);
    };
  }

  /** The current state; a new object after every change. */
  get state(): ConnectionState {
    return this.snapshot;
  }

  /** Registers a listener of state changes; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /**
   * The first refresh (counted as a return from the sign-in when the page came back from it), once:
   * later calls answer the same. Nothing asks for the connection before something shows it.
   */
  start(): Promise<void> {
    this.started ??= this.refresh({ returning: this.options.returning ?? false }).then(
      () => undefined,
      () => undefined,
    );
    return this.started;
  }

  /** Stops listening and aborts what runs. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.detach();
    this.attempt?.abort();
    this.verifying?.abort();
    this.options.client.invalidate();
    this.listeners.clear();
  }

  private set(change: Partial<ConnectionState>): void {
    if (this.closed) return;
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private applyRecord(record: ConnectionRecord | null): void {
    const s = this.snapshot;
    const connector = s.revocationUnconfirmed ? null : createConnector(this.options.client, record, () => this.afterFailedInference());
    const models = connector?.models ?? [];
    const model = models.some((m) => m.id === s.model) ? s.model : (models[0]?.id ?? null);
    this.verifying?.abort();
    this.set({
      record,
      phase: record?.phase ?? null,
      retention: record?.retention ?? null,
      profiles: record?.profiles ?? [],
      profileId: record?.profileId ?? null,
      connector,
      model,
      // A new connector or another model needs a new check.
      verification: 'idle',
    });
  }

  /**
   * Asks for the connection record and rebuilds the connector. After a return from the sign-in, a
   * "disconnected" phase shows the sign-in as failed. A failure forgets the record and rejects.
   */
  async refresh(options: { returning?: boolean; recover?: boolean } = {}): Promise<ConnectionRecord | null | undefined> {
    const serial = ++this.refreshSerial;
    this.set({ refreshing: true });
    try {
      const record = await this.options.client.connection(options.recover ?? false);
      if (serial !== this.refreshSerial) return undefined;
      this.applyRecord(record);
      if (options.returning && record?.phase === 'disconnected') this.set({ failed: true });
      return record;
    } catch (error) {
      if (isRevoked(error) || serial !== this.refreshSerial) return undefined;
      this.applyRecord(null);
      throw error;
    } finally {
      if (serial === this.refreshSerial) this.set({ refreshing: false });
    }
  }

  private afterFailedInference(): void {
    void this.refresh().catch(() => undefined);
  }

  // One action at a time; a second press while one runs is ignored.
  private async act(run: (signal: AbortSignal) => Promise<void>, onFailure: () => void, signingIn = false): Promise<void> {
    if (this.snapshot.busy || this.closed) return;
    const attempt = new AbortController();
    this.attempt = attempt;
    this.set({ busy: true, signingIn, failed: false });
    try {
      await run(attempt.signal);
    } catch (error) {
      if (attempt.signal.aborted || this.closed) return;
      onFailure();
      // Show where the connection stands now, or forget it if that fails too.
      await this.refresh().catch(() => undefined);
      void error;
    } finally {
      if (this.attempt === attempt) this.attempt = null;
      this.set({ busy: false, signingIn: false });
    }
  }

  private signIn(newProfile: boolean, remember: boolean): Promise<void> {
    return this.act(
      async (signal) => {
        await this.options.saved();
        const retention = this.snapshot.retention;
        const offered = newProfile ? retention === 'available' || retention === 'remembered' : retention === 'available';
        const url = await this.options.client.connect({ remember: offered && remember, newProfile }, signal);
        if (this.options.client.kind === 'web') {
          this.options.navigate(url);
          return;
        }
        await this.refresh();
      },
      () => this.set({ failed: true }),
      true,
    );
  }

  /** Signs in; `remember` keeps the sign-in on this device when that is offered. */
  connect(remember: boolean): Promise<void> {
    return this.signIn(false, remember);
  }

  /** Signs in to an additional account. */
  addAccount(remember: boolean): Promise<void> {
    return this.signIn(true, remember);
  }

  /** Chooses another known account. */
  selectAccount(profileId: string): Promise<void> {
    return this.act(
      async () => {
        await this.options.client.selectProfile(profileId);
        await this.refresh();
      },
      () => this.set({ failed: true }),
    );
  }

  /** Signs out (also cancels an authorization under way). A failure leaves the removal unconfirmed and drops the connector. */
  disconnect(): Promise<void> {
    return this.act(
      async () => {
        await this.options.client.disconnect();
        this.set({ revocationUnconfirmed: false });
        await this.refresh();
      },
      () => this.set({ failed: true, revocationUnconfirmed: true, connector: null, verification: 'idle' }),
    );
  }

  /** Native client: asks again, letting a failed assistance host start anew. */
  retry(): Promise<void> {
    if (this.snapshot.kind !== 'native') return Promise.resolve();
    return this.act(
      async () => {
        const record = await this.refresh({ recover: true });
        if (record === undefined) return;
        if (record === null) throw new Error(AssistanceCode.hostUnavailable);
        if (this.snapshot.revocationUnconfirmed && record.phase !== 'disconnected') {
          this.set({ failed: true });
          return;
        }
        if (this.snapshot.revocationUnconfirmed) {
          this.set({ revocationUnconfirmed: false });
          this.applyRecord(record);
        }
      },
      () => this.set({ failed: true }),
    );
  }

  /** Chooses the model to ask; its verification starts over. */
  chooseModel(id: string): void {
    const connector = this.snapshot.connector;
    if (!connector || !connector.models.some((m) => m.id === id) || id === this.snapshot.model) return;
    this.verifying?.abort();
    this.set({ model: id, verification: 'idle' });
  }

  /** Checks the chosen model with a reply that must be exactly "OK"; no passage of the text is sent. */
  async verify(): Promise<void> {
    const { connector, model, verification } = this.snapshot;
    if (!connector || !model || verification === 'checking') return;
    const controller = new AbortController();
    this.verifying = controller;
    this.set({ verification: 'checking' });
    let outcome: Verification;
    try {
      await connector.verifyConnection(model, controller.signal);
      outcome = 'connected';
    } catch {
      outcome = 'failed';
    }
    if (this.verifying !== controller) return;
    this.verifying = null;
    // The result counts only for the connector and model it was made with.
    if (controller.signal.aborted || this.snapshot.connector !== connector || this.snapshot.model !== model) return;
    this.set({ verification: outcome });
  }
}
