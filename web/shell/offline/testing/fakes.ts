/** Stand-ins for the worker's cache storage and the page's worker container, for logic tests. */
import type { ShellAsset, ShellRelease } from '../release';

const HEX = (c: string) => c.repeat(64);

/** A small release whose files are the given texts; digests are computed by the caller's helper. */
export function releaseOf(assets: readonly ShellAsset[], id = HEX('a')): ShellRelease {
  return { version: 1, id, assets };
}

/** An in-memory CacheStorage with the calls the worker makes. */
export class MemoryCaches {
  readonly stores = new Map<string, Map<string, Response>>();

  async has(name: string): Promise<boolean> {
    return this.stores.has(name);
  }
  async delete(name: string): Promise<boolean> {
    return this.stores.delete(name);
  }
  async keys(): Promise<string[]> {
    return [...this.stores.keys()];
  }
  async open(name: string): Promise<Cache> {
    let store = this.stores.get(name);
    if (!store) this.stores.set(name, (store = new Map()));
    const keyOf = (r: RequestInfo | URL) => (typeof r === 'string' ? r : r instanceof URL ? r.pathname : new URL(r.url).pathname);
    const cache = {
      put: async (r: RequestInfo | URL, response: Response) => void store.set(keyOf(r), response),
      match: async (r: RequestInfo | URL) => store.get(keyOf(r))?.clone(),
    };
    return cache as unknown as Cache;
  }
}

type Listener = () => void;

/** A worker of the fake registration; `become` moves it to a state and tells its listeners. */
export class FakeWorker {
  state = 'installing';
  readonly posted: unknown[] = [];
  readonly #listeners: Listener[] = [];
  onPost: ((message: unknown, transfer?: Transferable[]) => void) | null = null;
  postMessage(message: unknown, transfer?: Transferable[]): void {
    this.posted.push(message);
    this.onPost?.(message, transfer);
  }
  addEventListener(_: 'statechange', listener: Listener): void {
    this.#listeners.push(listener);
  }
  become(state: string): void {
    this.state = state;
    for (const l of this.#listeners) l();
  }
}

/** The registration the fake container hands out. */
export class FakeRegistration {
  installing: FakeWorker | null = null;
  waiting: FakeWorker | null = null;
  active: FakeWorker | null = null;
  updates = 0;
  readonly #found: Listener[] = [];
  async update(): Promise<void> {
    this.updates++;
  }
  addEventListener(_: 'updatefound', listener: Listener): void {
    this.#found.push(listener);
  }
  found(worker: FakeWorker): void {
    this.installing = worker;
    for (const l of this.#found) l();
  }
}

/** A page with a worker container, a clock and timers moved by hand. */
export function fakePage(options: { worker?: boolean; secure?: boolean } = {}) {
  const registration = new FakeRegistration();
  const controllerChanges: Listener[] = [];
  const windowListeners = new Map<string, ((event: Event) => void)[]>();
  const visibleListeners: Listener[] = [];
  let now = 1_000_000;
  let timers: { at: number; run: () => void; every?: number; id: number }[] = [];
  let nextId = 1;
  const state = { online: true, visible: true, registerFails: false, controller: null as FakeWorker | null, registered: 0 };
  const container = {
    get controller() {
      return state.controller;
    },
    register: async () => {
      state.registered++;
      if (state.registerFails) throw new TypeError('refused');
      return registration;
    },
    getRegistration: async () => registration,
    addEventListener: (_: 'controllerchange', l: Listener) => void controllerChanges.push(l),
    removeEventListener: (_: 'controllerchange', l: Listener) => {
      const i = controllerChanges.indexOf(l);
      if (i >= 0) controllerChanges.splice(i, 1);
    },
  };
  const platform = {
    worker: options.worker === false ? null : container,
    secure: options.secure ?? true,
    online: () => state.online,
    visible: () => state.visible,
    now: () => now,
    onWindow: (type: string, l: (event: Event) => void) => windowListeners.set(type, [...(windowListeners.get(type) ?? []), l]),
    onVisible: (l: Listener) => void visibleListeners.push(l),
    setTimeout: (run: () => void, ms: number) => {
      const id = nextId++;
      timers.push({ at: now + ms, run, id });
      return id;
    },
    clearTimeout: (id: unknown) => void (timers = timers.filter((t) => t.id !== id)),
    setInterval: (run: () => void, ms: number) => {
      const id = nextId++;
      timers.push({ at: now + ms, run, every: ms, id });
      return id;
    },
    channel: () => new MessageChannel(),
  };
  return {
    platform,
    registration,
    state,
    /** Moves the clock, running the timers that fall due. */
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        now = due.at;
        if (due.every) due.at += due.every;
        else timers = timers.filter((t) => t !== due);
        due.run();
      }
      now = end;
    },
    /** The active worker takes control, as after an activation. */
    takeControl(worker: FakeWorker) {
      registration.active = worker;
      if (registration.waiting === worker) registration.waiting = null;
      state.controller = worker;
      for (const l of [...controllerChanges]) l();
    },
    fire(type: string, event: Event) {
      for (const l of windowListeners.get(type) ?? []) l(event);
    },
    becomeVisible() {
      for (const l of visibleListeners) l();
    },
  };
}

/** A worker that answers CHECK_SHELL on its port with `reply` (or never, with undefined). */
export function answeringWorker(reply: unknown, state = 'activated'): FakeWorker {
  const worker = new FakeWorker();
  worker.state = state;
  worker.onPost = (message, transfer) => {
    if (message === 'CHECK_SHELL' && reply !== undefined) (transfer?.[0] as MessagePort).postMessage(reply);
  };
  return worker;
}
