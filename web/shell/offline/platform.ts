/** What the shell runtime takes from the browser; tests hand in stand-ins. */

/** The browser's deferred install prompt. */
export interface InstallPromptLike {
  prompt(): Promise<unknown>;
  readonly userChoice: Promise<unknown>;
}

/** A worker of the registration. */
export interface WorkerLike {
  readonly state: string;
  postMessage(message: unknown, transfer?: Transferable[]): void;
  addEventListener(type: 'statechange', listener: () => void): void;
}

/** The offline worker's registration. */
export interface RegistrationLike {
  readonly installing: WorkerLike | null;
  readonly waiting: WorkerLike | null;
  readonly active: WorkerLike | null;
  update(): Promise<unknown>;
  addEventListener(type: 'updatefound', listener: () => void): void;
}

/** The browser's worker container. */
export interface WorkerContainerLike {
  readonly controller: WorkerLike | null;
  register(url: string, options: { scope: string; type: 'module'; updateViaCache: 'none' }): Promise<RegistrationLike>;
  getRegistration(scope: string): Promise<RegistrationLike | undefined>;
  addEventListener(type: 'controllerchange', listener: () => void): void;
  removeEventListener(type: 'controllerchange', listener: () => void): void;
}

/** Everything the runtime reaches in the page. */
export interface ShellPlatform {
  readonly worker: WorkerContainerLike | null;
  readonly secure: boolean;
  online(): boolean;
  visible(): boolean;
  now(): number;
  /** The page's window events: install prompt, installed, network back. */
  onWindow(type: 'beforeinstallprompt' | 'appinstalled' | 'online', listener: (event: Event) => void): void;
  onVisible(listener: () => void): void;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  channel(): { port1: MessagePort; port2: MessagePort };
}

/** The real page. */
export function browserPlatform(): ShellPlatform {
  const container = typeof navigator !== 'undefined' && 'serviceWorker' in navigator ? navigator.serviceWorker : null;
  return {
    worker: container as unknown as WorkerContainerLike | null,
    secure: typeof isSecureContext === 'boolean' ? isSecureContext : false,
    online: () => navigator.onLine !== false,
    visible: () => document.visibilityState === 'visible',
    now: () => Date.now(),
    onWindow: (type, listener) => addEventListener(type, listener),
    onVisible: (listener) =>
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'visible') listener();
      }),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    setInterval: (run, ms) => setInterval(run, ms),
    channel: () => new MessageChannel(),
  };
}
