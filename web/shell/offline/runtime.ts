/** The page's side of the offline shell: worker registration, readiness, updates and the install prompt. */
import { isPackaged } from '../../host';
import { OfflineCode } from './codes';
import { ACTIVATE_UPDATE, CHECK_SHELL, confirmsShellReady } from './messages';
import { browserPlatform, type InstallPromptLike, type RegistrationLike, type ShellPlatform, type WorkerLike } from './platform';

/** Whether the offline worker has confirmed a complete cache. */
export type OfflineState = 'preparing' | 'ready' | 'unavailable';

/** The worker script and the scope it serves. */
export const WORKER_URL = '/sw.js';
/** The scope of the offline worker: the whole origin. */
export const WORKER_SCOPE = '/';
/** At most one update check per this many milliseconds, and one every this often while the page lives. */
export const UPDATE_CHECK_INTERVAL_MS = 60_000;
/** How long the worker has to answer whether its cache is complete. */
export const READY_TIMEOUT_MS = 3_000;
/** How long a waiting worker has to take control. */
export const ACTIVATION_TIMEOUT_MS = 8_000;

/** The offline shell for this page, shared by the boot code and the workspace. */
export class ShellRuntime {
  offline: OfflineState = 'preparing';
  applying = false;
  updateAvailable = false;
  prompt: InstallPromptLike | null = null;
  registration: RegistrationLike | null = null;
  checkingUpdates = false;
  lastUpdateCheck = 0;

  readonly #platform: ShellPlatform;
  readonly #listeners = new Set<() => void>();
  #started = false;
  readonly #tracked = new WeakSet<WorkerLike>();

  constructor(platform: ShellPlatform = browserPlatform()) {
    this.#platform = platform;
  }

  /** Packaged mode, read afresh: inside the desktop host none of the offline machinery runs. */
  get packaged(): boolean {
    return isPackaged();
  }

  /** An install prompt is held. */
  get canInstall(): boolean {
    return this.prompt !== null;
  }

  /** Adds a listener told of every state change; answers the function that removes it. */
  subscribe(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  #emit(): void {
    for (const listener of [...this.#listeners]) {
      try {
        listener();
      } catch {
        /* one broken listener must not silence the others */
      }
    }
  }

  /** Starts the runtime once; completes when the worker's state is known. */
  async start(): Promise<void> {
    if (this.#started) return;
    this.#started = true;
    if (this.packaged) {
      this.offline = 'ready';
      this.#emit();
      return;
    }
    const p = this.#platform;
    p.onWindow('beforeinstallprompt', (event) => {
      event.preventDefault();
      this.prompt = event as unknown as InstallPromptLike;
      this.#emit();
    });
    p.onWindow('appinstalled', () => {
      this.prompt = null;
      this.#emit();
    });
    const container = p.worker;
    if (!container || !p.secure) {
      this.offline = 'unavailable';
      this.#emit();
      return;
    }
    container.addEventListener('controllerchange', () => {
      this.updateAvailable = Boolean(this.registration?.waiting);
      this.#emit();
      void this.checkReady();
    });
    let registration: RegistrationLike;
    try {
      registration = await container.register(WORKER_URL, { scope: WORKER_SCOPE, type: 'module', updateViaCache: 'none' });
    } catch {
      this.offline = 'unavailable';
      this.#emit();
      return;
    }
    this.registration = registration;
    this.lastUpdateCheck = p.now();
    p.setInterval(() => void this.checkUpdates(), UPDATE_CHECK_INTERVAL_MS);
    p.onVisible(() => void this.checkUpdates());
    p.onWindow('online', () => void this.checkUpdates());
    this.updateAvailable = Boolean(registration.waiting);
    this.#follow(registration, registration.installing);
    registration.addEventListener('updatefound', () => this.#follow(registration, registration.installing));
    this.#emit();
    if (registration.active) await this.checkReady();
  }

  #follow(registration: RegistrationLike, worker: WorkerLike | null): void {
    if (!worker || this.#tracked.has(worker)) return;
    this.#tracked.add(worker);
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed') {
        this.updateAvailable = Boolean(registration.waiting);
        this.#emit();
      } else if (worker.state === 'activated') {
        this.updateAvailable = Boolean(registration.waiting);
        this.#emit();
        void this.checkReady();
      } else if (worker.state === 'redundant' && !registration.active) {
        this.offline = 'unavailable';
        this.#emit();
      }
    });
  }

  /** Asks the worker in control whether its cache is complete, and sets `offline` from the answer. */
  async checkReady(): Promise<void> {
    const p = this.#platform;
    const controller = p.worker?.controller;
    const active = this.registration?.active ?? controller;
    if (!controller || !active) return;
    const { port1, port2 } = p.channel();
    const ready = await new Promise<boolean>((resolve) => {
      const timer = p.setTimeout(() => resolve(false), READY_TIMEOUT_MS);
      port1.onmessage = (event) => {
        p.clearTimeout(timer);
        resolve(confirmsShellReady(event.data));
      };
      try {
        active.postMessage(CHECK_SHELL, [port2]);
      } catch {
        p.clearTimeout(timer);
        resolve(false);
      }
    });
    port1.onmessage = null;
    port1.close();
    port2.close();
    this.offline = ready ? 'ready' : 'unavailable';
    this.#emit();
  }

  /** Asks the browser to look for a new worker, at most once a minute and only when it can matter. */
  async checkUpdates(): Promise<void> {
    const p = this.#platform;
    const registration = this.registration;
    if (!registration || this.applying || this.updateAvailable || registration.waiting || this.checkingUpdates) return;
    if (!p.online() || !p.visible() || p.now() - this.lastUpdateCheck < UPDATE_CHECK_INTERVAL_MS) return;
    this.lastUpdateCheck = p.now();
    this.checkingUpdates = true;
    this.#emit();
    try {
      await registration.update();
    } catch {
      /* offline or a server hiccup: the next check tries again */
    } finally {
      this.checkingUpdates = false;
      this.#emit();
    }
  }

  /**
   * Makes the waiting worker take over; completes when it controls the page. On success
   * `applying` stays set: the caller reloads the page.
   */
  async activateUpdate(): Promise<void> {
    const waiting = this.registration?.waiting;
    const container = this.#platform.worker;
    if (!waiting || !container || this.applying) throw new Error(OfflineCode.noWaitingUpdate);
    this.applying = true;
    this.#emit();
    const p = this.#platform;
    try {
      await new Promise<void>((resolve, reject) => {
        let settled = false;
        const finish = (error?: Error) => {
          if (settled) return;
          settled = true;
          p.clearTimeout(timer);
          container.removeEventListener('controllerchange', onChange);
          if (error) reject(error);
          else resolve();
        };
        const onChange = () => finish();
        container.addEventListener('controllerchange', onChange);
        const timer = p.setTimeout(() => finish(new Error(OfflineCode.updateTimeout)), ACTIVATION_TIMEOUT_MS);
        try {
          waiting.postMessage(ACTIVATE_UPDATE);
        } catch (e) {
          finish(e instanceof Error ? e : new Error(OfflineCode.updateTimeout));
        }
      });
    } catch (error) {
      this.applying = false;
      this.#emit();
      throw error;
    }
  }

  /** At boot: activates a release that waits, before any work is opened. True when the page must reload. */
  async applyOpeningUpdate(): Promise<boolean> {
    if (this.packaged) return false;
    try {
      const container = this.#platform.worker;
      if (!container || !this.#platform.secure) return false;
      const registration = await container.getRegistration(WORKER_SCOPE);
      if (!registration?.waiting) return false;
      this.registration = registration;
      await this.activateUpdate();
      return true;
    } catch {
      return false;
    }
  }

  /** Shows the held install prompt and completes after the user's choice. */
  async install(): Promise<void> {
    const prompt = this.prompt;
    if (!prompt) throw new Error(OfflineCode.installPromptUnavailable);
    this.prompt = null;
    this.#emit();
    await prompt.prompt();
    await prompt.userChoice;
  }
}
