import * as Y from 'yjs';
import { isValidTitle, Limit, readWorkView } from '../model';
import { roomAddress, validateRelayAddress } from './address';
import { decodeBase64Url, encodeBase64Url } from './base64url';
import { validateChannel } from './channel';
import { systemClock, type SyncClock, type TimerHandle } from './clock';
import { openChannelCipher, type ChannelCipher } from './envelope';
import { pairingCancelled, syncFail, SyncError } from './errors';
import { SyncLimit } from './limits';
import { partCount, type AckMessage, type SyncMessage, type UpdateMessage, type UpdatePartMessage } from './messages';
import { PartCollector } from './parts';
import { documentDigest } from './snapshot';
import { platformSocket, type SocketFactory, type SyncSocket } from './socket';

/** A work received by joining: its title and its whole document as one update (base64url). */
export interface ReceivedWork {
  readonly title: string;
  readonly bootstrap: string;
}

/** Options of `receiveWork`. */
export interface ReceiveOptions {
  /** Aborting it ends the join with an abort error ("Pairing cancelled"). */
  readonly signal?: AbortSignal;
  /** Opens the connection to the room; the platform's WebSocket by default. */
  readonly socket?: SocketFactory;
  readonly clock?: SyncClock;
}

/** Times and bounds of a join. */
export const PairingLimit = {
  /** Without an offer, or without progress, for this long: nobody can give the work. */
  peerTimeoutMs: 15_000,
  /** The whole join ends by then, however it goes. */
  deadlineMs: 180_000,
  /** Frames opened and handled at once. */
  concurrentFrames: 4,
  /** Frames and bytes that may wait. */
  waitingFrames: 128,
  waitingBytes: 4_194_304,
  /** Parts granted per credit step. */
  creditWindow: 8,
} as const;

/** The transfer being received: flow-controlled after an accepted offer, or parts sent unasked. */
interface Incoming {
  readonly sender: string;
  readonly transfer: string | undefined;
  readonly size: number | undefined;
  readonly flow: boolean;
  readonly parts: number;
  credit: number;
  readonly seen: Set<number>;
}

/**
 * Joins a shared work: announces an empty document to the room with the purpose "pairing",
 * accepts the first offer, grants credit window by window, puts the parts together and checks the
 * received work (it must read, have a title and a scene, and keep within the capacity rule).
 * Fails with the `MIRL_PAIRING_*` codes, or with an abort error when `signal` is aborted.
 */
export async function receiveWork(
  channel: unknown,
  relay: unknown,
  peerTimeout: number = PairingLimit.peerTimeoutMs,
  options: ReceiveOptions = {},
): Promise<ReceivedWork> {
  const signal = options.signal;
  if (signal?.aborted) throw pairingCancelled();
  const secret = validateChannel(channel);
  const address = validateRelayAddress(relay);
  const cipher = await openChannelCipher(secret);
  const empty = new Y.Doc();
  const vector = encodeBase64Url(Y.encodeStateVector(empty));
  const digest = await documentDigest(empty);
  empty.destroy();
  const sender = crypto.randomUUID();
  const request = crypto.randomUUID();
  const hello = await cipher.seal({ type: 'hello', sender, request, vector, digest, purpose: 'pairing' });
  if (signal?.aborted) throw pairingCancelled();
  return new Join(cipher, sender, request, digest, peerTimeout, options.clock ?? systemClock).run(
    roomAddress(address, secret.room),
    hello,
    options.socket ?? platformSocket,
    signal,
  );
}

class Join {
  private socket: SyncSocket | null = null;
  private timer: TimerHandle | undefined;
  private readonly deadline: number;
  private readonly waiting: Uint8Array[] = [];
  private waitingBytes = 0;
  private active = 0;
  private incoming: Incoming | null = null;
  private readonly parts: PartCollector;
  private done = false;
  private settle: { resolve(work: ReceivedWork): void; reject(error: unknown): void } | null = null;
  private signal: AbortSignal | undefined;

  constructor(
    private readonly cipher: ChannelCipher,
    private readonly sender: string,
    private readonly request: string,
    private readonly digest: string,
    private readonly peerTimeout: number,
    private readonly clock: SyncClock,
  ) {
    this.deadline = clock.now() + PairingLimit.deadlineMs;
    this.parts = new PartCollector(() => clock.now());
  }

  run(address: string, hello: Uint8Array<ArrayBuffer>, factory: SocketFactory, signal: AbortSignal | undefined): Promise<ReceivedWork> {
    return new Promise<ReceivedWork>((resolve, reject) => {
      this.settle = { resolve, reject };
      this.signal = signal;
      signal?.addEventListener('abort', this.onAbort);
      let socket: SyncSocket;
      try {
        socket = factory(address);
      } catch {
        this.fail(new Error(SyncError.pairingRelayUnavailable));
        return;
      }
      this.socket = socket;
      socket.binaryType = 'arraybuffer';
      socket.onopen = () => {
        if (this.done) return;
        try {
          socket.send(hello);
        } catch {
          this.fail(new Error(SyncError.pairingRelayUnavailable));
        }
      };
      socket.onerror = socket.onclose = () => this.fail(new Error(SyncError.pairingRelayUnavailable));
      socket.onmessage = (event) => this.onFrame(event.data);
      this.arm(this.peerTimeout);
    });
  }

  private readonly onAbort = () => this.fail(pairingCancelled());

  /** Ends the join exactly once: the timer, the parts, the waiting frames and the socket go. */
  private finish(): boolean {
    if (this.done) return false;
    this.done = true;
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
    this.parts.clear();
    this.waiting.length = 0;
    this.waitingBytes = 0;
    this.signal?.removeEventListener('abort', this.onAbort);
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null;
      try {
        socket.close();
      } catch {
        // A socket that never opened may refuse to close; it is dropped either way.
      }
    }
    return true;
  }

  private fail(error: unknown): void {
    if (this.finish()) this.settle?.reject(error);
  }

  private succeed(work: ReceivedWork): void {
    if (this.finish()) this.settle?.resolve(work);
  }

  private arm(ms: number): void {
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = this.clock.setTimeout(() => this.fail(new Error(SyncError.pairingPeerUnavailable)), ms);
  }

  /** Progress: another peer timeout, but never past the deadline. */
  private rearm(): void {
    this.arm(Math.max(0, Math.min(this.peerTimeout, this.deadline - this.clock.now())));
  }

  private onFrame(data: unknown): void {
    if (this.done) return;
    const size = data instanceof ArrayBuffer ? data.byteLength : 0;
    if (
      !(data instanceof ArrayBuffer) ||
      this.waiting.length + this.active >= PairingLimit.waitingFrames ||
      this.waitingBytes + size > PairingLimit.waitingBytes
    ) {
      this.fail(new Error(SyncError.pairingQueueLimit));
      return;
    }
    this.waiting.push(new Uint8Array(data.slice(0)));
    this.waitingBytes += size;
    this.pump();
  }

  private pump(): void {
    while (!this.done && this.active < PairingLimit.concurrentFrames && this.waiting.length > 0) {
      const frame = this.waiting.shift()!;
      this.active++;
      void this.handle(frame).finally(() => {
        this.active--;
        this.waitingBytes -= frame.length;
        this.pump();
      });
    }
  }

  private async handle(frame: Uint8Array): Promise<void> {
    let message: SyncMessage;
    try {
      message = await this.cipher.open(frame);
    } catch (error) {
      // A frame that does not open under the invitation's key ends the join like any broken rule.
      this.fail(isCode(error) ? error : new Error(SyncError.invalidEnvelope));
      return;
    }
    if (this.done) return;
    try {
      switch (message.type) {
        case 'ack':
          this.onAck(message);
          break;
        case 'update':
          this.onUpdate(message);
          break;
        case 'update-part':
          this.onPart(message);
          break;
        default:
        // Hellos and presence of the devices already in the room are not for a joiner.
      }
    } catch (error) {
      this.fail(error);
    }
  }

  private addressed(message: { target?: string; request?: string }): boolean {
    return message.target === this.sender && message.request === this.request;
  }

  private onAck(ack: AckMessage): void {
    // The first offer wins; the others lapse on their senders' side.
    if (ack.pairing !== 'offer' || !this.addressed(ack) || ack.digest !== this.digest || this.incoming !== null) return;
    const parts = partCount(ack.size!);
    this.incoming = {
      sender: ack.sender,
      transfer: ack.transfer,
      size: ack.size,
      flow: true,
      parts,
      credit: Math.min(PairingLimit.creditWindow, parts),
      seen: new Set(),
    };
    this.rearm();
    this.grant('accept', ack.sender, ack.transfer!, ack.size!, this.incoming.credit);
  }

  private grant(step: 'accept' | 'credit', target: string, transfer: string, size: number, credit: number): void {
    const ack: AckMessage = { type: 'ack', sender: this.sender, target, request: this.request, digest: this.digest, pairing: step, transfer, size, credit };
    void this.cipher.seal(ack).then(
      (frame) => {
        if (!this.done) this.socket?.send(frame);
      },
      (error: unknown) => this.fail(error),
    );
  }

  private onPart(part: UpdatePartMessage): void {
    if (!this.addressed(part)) return;
    // Parts sent without an offer first: a transfer without flow control.
    if (this.incoming === null) {
      this.incoming = { sender: part.sender, transfer: part.transfer, size: part.size, flow: false, parts: partCount(part.size), credit: Infinity, seen: new Set() };
    }
    const incoming = this.incoming;
    if (part.sender !== incoming.sender || part.transfer !== incoming.transfer || part.size !== incoming.size) return;
    if (incoming.flow && part.index >= incoming.credit) syncFail(SyncError.pairingCreditLimit);
    const whole = this.parts.add(part);
    if (whole !== undefined) {
      this.complete(whole);
      return;
    }
    if (incoming.flow) {
      incoming.seen.add(part.index);
      if (incoming.seen.size === incoming.credit && incoming.credit < incoming.parts) {
        incoming.credit = Math.min(incoming.parts, incoming.credit + PairingLimit.creditWindow);
        this.grant('credit', incoming.sender, incoming.transfer!, incoming.size!, incoming.credit);
      }
    }
    this.rearm();
  }

  private onUpdate(message: UpdateMessage): void {
    if (!this.addressed(message)) return;
    const incoming = this.incoming;
    if (incoming !== null && message.sender !== incoming.sender) return;
    const bytes = decodeBase64Url(message.update, SyncLimit.envelope);
    if (incoming?.flow && bytes.length !== incoming.size) syncFail(SyncError.invalidMessage);
    this.complete(bytes);
  }

  /** The whole update is there: it must read as a work with a title and a scene, within capacity. */
  private complete(update: Uint8Array): void {
    const doc = new Y.Doc();
    try {
      let view;
      try {
        Y.applyUpdate(doc, update);
        view = readWorkView(doc);
      } catch {
        syncFail(SyncError.invalidRemoteWork);
      }
      if (!isValidTitle(view.title) || view.scenes.length === 0) syncFail(SyncError.invalidRemoteWork);
      // Against an empty work: any count above a limit is growth.
      if (view.chapters.length > Limit.chapters || view.scenes.length > Limit.scenes) syncFail(SyncError.workCapacity);
      this.succeed({ title: view.title, bootstrap: encodeBase64Url(Y.encodeStateAsUpdate(doc)) });
    } finally {
      doc.destroy();
    }
  }
}

function isCode(error: unknown): error is Error {
  return error instanceof Error && error.message.startsWith('MIRL_');
}
