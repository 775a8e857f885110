/** Helpers for sync tests in Node: a relay stand-in, in-memory journals and Writers. */
import * as Y from 'yjs';
import { WebSocket as NodeWebSocket, WebSocketServer } from 'ws';
import type { AddressInfo } from 'node:net';
import { initializeWork, SceneKey, WorkKey, workMap } from '../model';
import { Writer, type WriterJournal } from '../writer';
import type { SocketFactory, SyncSocket } from './socket';

export { eventually, FakeSocket, fakeSockets, ManualClock, realTurns } from './testing';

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
