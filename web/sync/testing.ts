/** Sync test helpers that run anywhere (Node or a browser): fake sockets and a manual clock. */
import type { SyncClock, TimerHandle } from './clock';
import type { ChannelCipher } from './envelope';
import type { SyncMessage } from './messages';
import type { SocketFactory, SyncSocket } from './socket';

/** A socket the test opens, closes and feeds by hand; it records what the session sends. */
export class FakeSocket implements SyncSocket {
  binaryType = 'blob';
  readyState = 0;
  bufferedAmount = 0;
  onopen: ((event: unknown) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  onmessage: ((event: { readonly data: unknown }) => void) | null = null;
  readonly sent: Uint8Array[] = [];

  constructor(readonly address: string) {}

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  send(data: Uint8Array): void {
    this.sent.push(data);
  }

  close(): void {
    if (this.readyState === 3) return;
    this.readyState = 3;
    queueMicrotask(() => this.onclose?.({}));
  }

  /** Delivers one incoming frame. */
  deliver(data: unknown): void {
    this.onmessage?.({ data });
  }

  /** Seals a message with `cipher` and delivers it. */
  async deliverMessage(cipher: ChannelCipher, message: SyncMessage): Promise<void> {
    const frame = await cipher.seal(message);
    this.deliver(frame.buffer.slice(frame.byteOffset, frame.byteOffset + frame.byteLength));
  }

  /** Every sent frame, opened. */
  async messages(cipher: ChannelCipher): Promise<SyncMessage[]> {
    return Promise.all(this.sent.map((frame) => cipher.open(frame)));
  }
}

/** A socket factory that hands out `FakeSocket`s and keeps them. */
export function fakeSockets(): { factory: SocketFactory; sockets: FakeSocket[]; last: () => FakeSocket } {
  const sockets: FakeSocket[] = [];
  return {
    factory: (address) => {
      const socket = new FakeSocket(address);
      sockets.push(socket);
      return socket;
    },
    sockets,
    last: () => sockets[sockets.length - 1],
  };
}

/** A clock whose time moves only when the test says so. */
export class ManualClock implements SyncClock {
  time = 1_000_000;
  private next = 1;
  private readonly timers = new Map<number, { at: number; callback: () => void }>();

  now(): number {
    return this.time;
  }

  setTimeout(callback: () => void, ms: number): TimerHandle {
    const id = this.next++;
    this.timers.set(id, { at: this.time + Math.max(0, ms), callback });
    return id;
  }

  clearTimeout(handle: TimerHandle): void {
    this.timers.delete(handle as number);
  }

  /** Moves time forward by `ms`, running each due timer in order and letting real work finish. */
  async advance(ms: number): Promise<void> {
    const end = this.time + ms;
    for (;;) {
      let due: [number, { at: number; callback: () => void }] | undefined;
      for (const entry of this.timers) if (entry[1].at <= end && (!due || entry[1].at < due[1].at)) due = entry;
      if (!due) break;
      this.timers.delete(due[0]);
      this.time = due[1].at;
      due[1].callback();
      await realTurns();
    }
    this.time = end;
    await realTurns();
  }
}

/** Lets promises, crypto and I/O of the real event loop progress a little. */
export async function realTurns(n = 3): Promise<void> {
  for (let i = 0; i < n; i++) await new Promise((resolve) => setTimeout(resolve, 1));
}

/** Waits until `condition` holds, polling the real event loop; fails after `timeoutMs`. */
export async function eventually(condition: () => boolean | Promise<boolean>, timeoutMs = 10_000, what = 'condition'): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > end) throw new Error(`Timed out waiting for ${what}.`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}
