/** Helpers for sync tests: a relay stand-in, fake sockets, a manual clock, in-memory journals. */
import * as Y from 'yjs';
import { WebSocket as NodeWebSocket, WebSocketServer } from 'ws';
import type { AddressInfo } from 'node:net';
import { initializeWork, SceneKey, WorkKey, workMap } from '../model';
import { Writer, type WriterJournal } from '../writer';
import type { SyncClock, TimerHandle } from './clock';
import type { ChannelCipher } from './envelope';
import type { SyncMessage } from './messages';
import type { SocketFactory, SyncSocket } from './socket';

/** Node's `ws` client as the session's socket. */
export const nodeSocket: SocketFactory = (address) => new NodeWebSocket(address) as unknown as SyncSocket;

/**
 * A relay written plainly: every binary frame goes to the other connections of its room (and,
 * with `echo`, back to its sender too, which the session must tolerate). It can drop every
 * connection and be stopped and started again on the same port.
 */
export class RelayStandIn {
  private server: WebSocketServer | null = null;
  private readonly rooms = new Map<string, Set<NodeWebSocket>>();
  port = 0;
  echo = true;
  /** Binary frames forwarded, by room. */
  frames = 0;

  static async start(): Promise<RelayStandIn> {
    const relay = new RelayStandIn();
    await relay.listen();
    return relay;
  }

  /** The relay address the sessions use. */
  get address(): string {
    return `ws://127.0.0.1:${this.port}/relay`;
  }

  async listen(): Promise<void> {
    const server = new WebSocketServer({ host: '127.0.0.1', port: this.port });
    await new Promise<void>((resolve, reject) => {
      server.once('listening', resolve);
      server.once('error', reject);
    });
    this.port = (server.address() as AddressInfo).port;
    this.server = server;
    server.on('connection', (socket, request) => {
      const room = request.url ?? '';
      let members = this.rooms.get(room);
      if (!members) this.rooms.set(room, (members = new Set()));
      members.add(socket);
      socket.on('message', (data, binary) => {
        if (!binary) return;
        this.frames++;
        for (const other of members) if ((other !== socket || this.echo) && other.readyState === NodeWebSocket.OPEN) other.send(data);
      });
      socket.on('close', () => members.delete(socket));
    });
  }

  /** Ends every connection abruptly. */
  dropAll(): void {
    for (const members of this.rooms.values()) for (const socket of members) socket.terminate();
  }

  /** Ends one random connection of a room, or none when the room is empty. */
  dropOne(random: () => number): void {
    const all = [...this.rooms.values()].flatMap((m) => [...m]);
    if (all.length > 0) all[Math.floor(random() * all.length)].terminate();
  }

  /** Number of open connections. */
  get connections(): number {
    let n = 0;
    for (const members of this.rooms.values()) n += members.size;
    return n;
  }

  async stop(): Promise<void> {
    const server = this.server;
    this.server = null;
    if (!server) return;
    this.dropAll();
    await new Promise<void>((resolve) => server.close(() => resolve()));
  }

  async restart(): Promise<void> {
    await this.stop();
    await this.listen();
  }
}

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

/** A journal in memory: what a reload would replay. */
export function memoryJournal(initial: readonly Uint8Array[] = []): WriterJournal & { readonly updates: Uint8Array[] } {
  const updates = [...initial];
  return {
    updates,
    load: async () => updates.slice(),
    append: async (update) => {
      updates.push(update.slice());
      return updates.length;
    },
    close: () => undefined,
  };
}

/** A Writer over a fresh in-memory journal holding `bootstrap`, or a new work when none is given. */
export async function memoryWriter(bootstrap?: Uint8Array): Promise<{ writer: Writer; journal: ReturnType<typeof memoryJournal> }> {
  const journal = memoryJournal(bootstrap ? [bootstrap] : []);
  const writer = await Writer.open(journal, (doc) => initializeWork(doc, 'Le phare', 'Chapitre I', 'Première scène'));
  return { writer, journal };
}

/** Inserts text into the first scene of a document. */
export function typeInto(doc: Y.Doc, text: string, at = 0, scene = 0): void {
  const scenes = (workMap(doc).get(WorkKey.scenes) as Y.Array<Y.Map<unknown>>).toArray();
  const target = scenes[Math.min(scene, scenes.length - 1)].get(SceneKey.text) as Y.Text;
  target.insert(Math.min(at, target.length), text);
}
