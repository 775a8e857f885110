import * as Y from 'yjs';
import type { WorkView } from '../model';
import { roomAddress, validateRelayAddress } from './address';
import { decodeBase64Url, encodeBase64Url } from './base64url';
import { validateChannel, type Channel } from './channel';
import { systemClock, type SyncClock, type TimerHandle } from './clock';
import { openChannelCipher, type ChannelCipher } from './envelope';
import { hasCode, syncFail, SyncError } from './errors';
import { SessionLimit, SyncLimit } from './limits';
import { documentMark, sameBytes, sameMark, trialMerge } from './merge';
import type { AckMessage, HelloMessage, SyncMessage, UpdateMessage, UpdatePartMessage } from './messages';
import { PartCollector, splitUpdate } from './parts';
import type { PresenceFactory, SessionPresence } from './presence';
import { presenceShare } from './presence-share';
import { takeSnapshot, type SyncSnapshot } from './snapshot';
import { platformSocket, SOCKET_OPEN, type SocketFactory, type SyncSocket } from './socket';
import type { SessionState } from './states';
import { OutgoingTransfer, sendStep } from './transfer';

/** What the session needs of the open work's Writer. */
export interface SyncWriter {
  /** The work's live document. */
  readonly doc: Y.Doc;
  /** "saved" once every change is durably written. */
  readonly state: string;
  /** Grows with every change of the document. */
  readonly changeId: number;
  /** Writes what is pending; resolves when done. */
  flush(): Promise<void>;
  /** Calls the listener on every change of `state` or of the document; answers its removal. */
  subscribe(listener: () => void): () => void;
  /** The work as the model reads it now. */
  readonly work: WorkView;
}

/** Options of `SyncSession.start`. */
export interface SyncSessionOptions {
  /** Opens a connection to the room address; the platform's WebSocket by default. */
  readonly socket?: SocketFactory;
  /** Polling period. */
  readonly pollMs?: number;
  /** Delay before every reconnection. */
  readonly reconnectMs?: number;
  /** Time and timers. */
  readonly clock?: SyncClock;
  /** Makes the presence the session carries (nothing is shared until the author chooses a name). */
  readonly presence?: PresenceFactory;
}

interface DeferredOffer {
  readonly request: string;
  readonly vector: string;
  readonly pairingDigest: string | undefined;
}

/**
 * Keeps one shared work converged with every other device of its relay room: announces its state,
 * answers others with what they lack, merges what it receives after trying it on a scratch copy,
 * and reports how far the exchange has come. It only reads and changes the work through its Writer.
 */
export class SyncSession {
  readonly writer: SyncWriter;
  /** The validated channel. */
  readonly secret: Channel;
  readonly relay: string;
  readonly channel: ChannelCipher;
  readonly options: Required<Omit<SyncSessionOptions, 'presence'>>;
  readonly presence: SessionPresence;
  state: SessionState = 'disconnected';
  error: unknown = null;
  /** When another device last confirmed this state (ms), or null. */
  lastConvergedAt: number | null = null;
  /** This connection's UUID, drawn anew at every connection. */
  sender = '';
  closed = false;
  socket: SyncSocket | null = null;
  /** Raised at every connection and at close; work of an older generation does nothing. */
  generation = 0;
  receiveQueue: Promise<void> = Promise.resolve();
  sendQueue: Promise<void> = Promise.resolve();
  queued = 0;
  queuedBytes = 0;
  /** This session's recent announcements: request → digest announced. */
  readonly probes = new Map<string, string>();
  readonly parts: PartCollector;
  /** Outgoing transfers by target session. */
  readonly transfers = new Map<string, OutgoingTransfer>();
  readonly deferredOffers = new Map<string, DeferredOffer>();
  drainingOffers = false;
  /** Time and size of each frame sent in the last window. */
  sent: { at: number; size: number }[] = [];
  announcing = false;
  /** Local changes not yet announced. */
  dirty = false;
  /** A revision whose saving needs no announcement (it changed nothing another device lacks). */
  quietRevision: number | null = null;
  capacityError: Error | null = null;
  cached: SyncSnapshot | null = null;

  private readonly listeners = new Set<() => void>();
  private readonly tasks = new Set<Promise<void>>();
  private interval: TimerHandle | undefined;
  private reconnect: TimerHandle | undefined;
  private unsubscribe: () => void = () => undefined;
  private sentBytes = 0;

  private constructor(writer: SyncWriter, secret: Channel, relay: string, channel: ChannelCipher, options: SyncSessionOptions) {
    this.writer = writer;
    this.secret = secret;
    this.relay = relay;
    this.channel = channel;
    this.options = {
      socket: options.socket ?? platformSocket,
      pollMs: options.pollMs ?? SessionLimit.pollMs,
      reconnectMs: options.reconnectMs ?? SessionLimit.reconnectMs,
      clock: options.clock ?? systemClock,
    };
    this.parts = new PartCollector(() => this.options.clock.now());
    this.presence = (options.presence ?? presenceShare)(
      writer.doc,
      (update, sentAt) => this.post({ type: 'presence', sender: this.sender, update, sentAt }),
      this.options.clock,
    );
  }

  /**
   * Starts a session for `writer` in the room of `channel` on `relay`. Fails with
   * `MIRL_INSECURE_RELAY` or `MIRL_INVALID_CHANNEL` before anything is opened.
   */
  static async start(writer: SyncWriter, channel: unknown, relay: string, options: SyncSessionOptions = {}): Promise<SyncSession> {
    const address = validateRelayAddress(relay);
    const secret = validateChannel(channel);
    const cipher = await openChannelCipher(secret);
    const session = new SyncSession(writer, secret, address, cipher, options);
    session.unsubscribe = writer.subscribe(session.onWriter);
    try {
      session.connect();
    } catch (error) {
      session.close();
      throw error;
    }
    session.schedulePoll();
    return session;
  }

  /** Registers a listener of state changes; answers its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Ends the session at once: nothing of it acts afterwards. */
  close(): void {
    if (this.closed) return;
    // The others drop this client as soon as it leaves, not 30 s later.
    const withdrawal = this.socketOpen ? this.presence.withdraw() : null;
    const socket = withdrawal === null ? null : this.socket;
    if (socket) this.socket = null;
    this.presence.close();
    this.closed = true;
    this.generation++;
    this.unsubscribe();
    const clock = this.options.clock;
    if (this.interval !== undefined) clock.clearTimeout(this.interval);
    if (this.reconnect !== undefined) clock.clearTimeout(this.reconnect);
    this.interval = this.reconnect = undefined;
    this.dropSocket();
    this.listeners.clear();
    this.forgetExchanges();
    this.sent = [];
    this.sentBytes = 0;
    this.cached = null;
    this.state = 'disconnected';
    if (socket && withdrawal !== null) this.sendLast(socket, withdrawal);
  }

  /**
   * Seals the presence withdrawal, sends it on the socket the closed session leaves behind and
   * then closes that socket; earlier frames are already on their way. Nothing else uses it.
   */
  private sendLast(socket: SyncSocket, update: string): void {
    socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null;
    const message: SyncMessage = { type: 'presence', sender: this.sender, update, sentAt: this.options.clock.now() };
    void this.channel
      .seal(message)
      .then((frame) => {
        if (socket.readyState === SOCKET_OPEN) socket.send(frame);
      })
      .catch(() => undefined)
      .finally(() => {
        try {
          socket.close();
        } catch {
          // Gone either way.
        }
      });
  }

  /** Resolves when received frames, outgoing transfers, sending and the Writer's saving are done. */
  async settle(): Promise<void> {
    await this.receiveQueue;
    await Promise.all([...this.tasks]);
    await this.sendQueue;
    await this.writer.flush();
  }

  // ---- state --------------------------------------------------------------------------------

  private live(generation: number): boolean {
    return !this.closed && generation === this.generation;
  }

  private get socketOpen(): boolean {
    return this.socket !== null && this.socket.readyState === SOCKET_OPEN;
  }

  private get saved(): boolean {
    return this.writer.state === 'saved';
  }

  /** Enters a state; a capacity error holds "failed" (or "disconnected") until the session stops. */
  private set(state: SessionState, error: unknown = null): void {
    if (this.closed) return;
    if (error instanceof Error && hasCode(error, SyncError.workCapacity)) this.capacityError = error;
    const shown = this.capacityError && state !== 'disconnected' ? 'failed' : state;
    const shownError = this.capacityError ?? error;
    if (shown === this.state && shownError === this.error) return;
    this.state = shown;
    this.error = shownError;
    this.notify();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        // A broken listener must not break the exchange; surface it on its own turn.
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  private fail(error: unknown, generation: number): void {
    if (this.live(generation)) this.set('failed', error);
  }

  /** The snapshot of the current revision, computed once per revision. */
  private snapshot(): SyncSnapshot {
    const revision = this.writer.changeId;
    if (this.cached?.revision !== revision) this.cached = takeSnapshot(this.writer.doc, revision);
    return this.cached;
  }

  private readonly onWriter = (): void => {
    if (this.closed) return;
    if (!this.saved) {
      this.dirty = true;
      // An announcement in flight no longer describes the document.
      this.probes.clear();
      if (this.socketOpen) this.set('catching-up');
      return;
    }
    if (this.quietRevision === this.writer.changeId) this.dirty = false;
    else if (this.dirty) void this.announce();
    this.quietRevision = null;
    this.drainOffers();
  };

  private forgetExchanges(): void {
    this.probes.clear();
    this.parts.clear();
    for (const transfer of this.transfers.values()) transfer.cancel();
    this.transfers.clear();
    this.deferredOffers.clear();
    this.quietRevision = null;
  }

  // ---- connection ---------------------------------------------------------------------------

  private connect(): void {
    const generation = ++this.generation;
    this.forgetExchanges();
    this.sent = [];
    this.sentBytes = 0;
    this.sender = crypto.randomUUID();
    const socket = this.options.socket(roomAddress(this.relay, this.secret.room));
    socket.binaryType = 'arraybuffer';
    this.socket = socket;
    socket.onopen = () => {
      if (!this.live(generation)) return;
      this.set('waiting');
      this.announcePresence();
      void this.announce();
    };
    socket.onclose = () => {
      if (!this.live(generation)) return;
      this.lost();
      this.forgetExchanges();
      this.scheduleReconnect();
    };
    socket.onerror = () => {
      if (this.live(generation)) this.lost();
    };
    socket.onmessage = (event) => {
      if (this.live(generation)) this.incoming(event.data, generation);
    };
  }

  /** Renews and sends the local presence while it is shared; an oversized one is simply not sent. */
  private announcePresence(): void {
    if (!this.presence.sharing) return;
    try {
      this.presence.announce(true);
    } catch {
      // MIRL_INVALID_PRESENCE: presence is an extra; the exchange goes on without it.
    }
  }

  private lost(): void {
    this.set('disconnected');
    this.presence.disconnected();
  }

  private scheduleReconnect(): void {
    if (this.reconnect !== undefined) return;
    this.reconnect = this.options.clock.setTimeout(() => {
      this.reconnect = undefined;
      if (this.closed) return;
      try {
        this.connect();
      } catch {
        // A relay we cannot even open is like one that closed: try again after the same delay.
        this.socket = null;
        this.lost();
        this.scheduleReconnect();
      }
    }, this.options.reconnectMs);
  }

  private dropSocket(): void {
    const socket = this.socket;
    this.socket = null;
    if (!socket) return;
    socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null;
    try {
      socket.close();
    } catch {
      // Closing a socket that never opened may throw; it is gone either way.
    }
  }

  private schedulePoll(): void {
    this.interval = this.options.clock.setTimeout(() => {
      if (this.closed) return;
      this.schedulePoll();
      this.poll();
    }, this.options.pollMs);
  }

  private poll(): void {
    const now = this.options.clock.now();
    const stale = this.lastConvergedAt === null || now - this.lastConvergedAt > 2 * this.options.pollMs;
    if (this.state === 'converged' && stale) this.set('waiting');
    // Catching up has ended when nothing is being saved, received or merged; alone in the room,
    // the session would otherwise show "catching-up" for ever.
    else if (this.state === 'catching-up' && this.saved && this.queued === 0 && this.parts.pending.size === 0) this.set('waiting');
    void this.announce();
  }

  // ---- receiving ----------------------------------------------------------------------------

  private incoming(data: unknown, generation: number): void {
    const size = data instanceof ArrayBuffer ? data.byteLength : 0;
    if (
      !(data instanceof ArrayBuffer) ||
      this.queued >= SessionLimit.queuedFrames ||
      this.queuedBytes + size > SessionLimit.queuedBytes
    ) {
      this.set('failed', new Error(SyncError.queueLimit));
      // The close event schedules the reconnection.
      this.socket?.close();
      return;
    }
    const frame = new Uint8Array(data);
    this.queued++;
    this.queuedBytes += size;
    this.receiveQueue = this.receiveQueue.then(async () => {
      try {
        if (this.live(generation)) await this.receive(frame, generation);
      } catch (error) {
        this.fail(error, generation);
      } finally {
        this.queued--;
        this.queuedBytes -= size;
      }
    });
  }

  private async receive(frame: Uint8Array, generation: number): Promise<void> {
    const message = await this.channel.open(frame);
    // The relay may hand a session its own frames back.
    if (!this.live(generation) || message.sender === this.sender) return;
    switch (message.type) {
      case 'presence':
        this.presence.receive(message.update, message.sentAt);
        return;
      case 'ack':
        return this.onAck(message);
      case 'hello':
        return this.onHello(message, generation);
      default:
        return this.onUpdate(message, generation);
    }
  }

  private async onAck(ack: AckMessage): Promise<void> {
    if (ack.target !== this.sender) return;
    if (ack.pairing === 'accept' || ack.pairing === 'credit') {
      const transfer = this.transfers.get(ack.sender);
      if (
        transfer &&
        transfer.transfer === ack.transfer &&
        transfer.request === ack.request &&
        transfer.digest === ack.digest &&
        transfer.size === ack.size
      ) {
        transfer.grant(ack.pairing, ack.credit ?? 0, (size) => this.roomFor(size));
      }
      return;
    }
    if (ack.pairing !== undefined || !this.saved || this.capacityError) return;
    if (this.probes.get(ack.request) !== ack.digest) return;
    const snapshot = this.snapshot();
    const digest = await snapshot.digest;
    if (digest === ack.digest && snapshot.revision === this.writer.changeId && this.saved && !this.closed) {
      this.lastConvergedAt = this.options.clock.now();
      this.set('converged');
      this.notify();
    }
  }

  private async onHello(hello: HelloMessage, generation: number): Promise<void> {
    // A newcomer learns at once who is present.
    this.announcePresence();
    await this.writer.flush();
    if (!this.live(generation) || !this.saved) return;
    const snapshot = this.snapshot();
    const vector = decodeBase64Url(hello.vector, SyncLimit.vector);
    const digest = await snapshot.digest;
    if (!this.live(generation)) return;
    if (!this.saved || snapshot.revision !== this.writer.changeId) {
      void this.announce();
      return;
    }
    if (digest === hello.digest) {
      void this.post(ack(this.sender, hello.sender, hello.request, digest), generation);
      return;
    }
    // Only now: equal states, the common case at every poll, need no difference of a whole work.
    const lacking = Y.diffUpdate(snapshot.update, vector);
    const pairing = hello.purpose === 'pairing';
    this.offer(lacking, hello.sender, hello.request, hello.vector, pairing ? hello.digest : undefined, pairing ? snapshot.update : undefined);
  }

  private async onUpdate(message: UpdateMessage | UpdatePartMessage, generation: number): Promise<void> {
    if (message.target !== undefined && message.target !== this.sender) return;
    if (this.capacityError) throw this.capacityError;
    const update = message.type === 'update' ? decodeBase64Url(message.update, SyncLimit.envelope) : this.parts.add(message);
    if (update === undefined) {
      this.set('catching-up');
      return;
    }
    const before = { state: this.state, error: this.error };
    this.set('catching-up');
    const doc = this.writer.doc;
    trialMerge(this.snapshot().update, update, this.writer.work);
    const mark = documentMark(doc);
    const changeId = this.writer.changeId;
    const wasDirty = this.dirty;
    Y.applyUpdate(doc, update, this);
    const after = documentMark(doc);
    if (sameMark(mark, after)) {
      this.set(before.state, before.error);
      return;
    }
    if (!wasDirty && this.writer.changeId !== changeId && sameBytes(mark.snapshot, after.snapshot)) {
      this.quietRevision = this.writer.changeId;
    }
    await this.writer.flush();
    if (!this.live(generation) || !this.saved) return;
    const snapshot = this.snapshot();
    const digest = await snapshot.digest;
    if (!this.live(generation)) return;
    if (snapshot.revision !== this.writer.changeId || !this.saved) {
      void this.announce();
      return;
    }
    if (message.request !== undefined) void this.post(ack(this.sender, message.sender, message.request, digest), generation);
  }

  // ---- announcing ---------------------------------------------------------------------------

  private async announce(): Promise<void> {
    if (this.closed || this.capacityError || this.announcing || !this.socketOpen) return;
    this.announcing = true;
    const generation = this.generation;
    try {
      await this.writer.flush();
      if (!this.live(generation) || !this.saved) return;
      this.dirty = false;
      const snapshot = this.snapshot();
      const request = crypto.randomUUID();
      const digest = await snapshot.digest;
      if (!this.live(generation)) return;
      this.probes.set(request, digest);
      for (const oldest of this.probes.keys()) {
        if (this.probes.size <= SessionLimit.probes) break;
        this.probes.delete(oldest);
      }
      await this.post({ type: 'hello', sender: this.sender, request, vector: snapshot.vector, digest }, generation);
    } catch (error) {
      this.fail(error, generation);
    } finally {
      this.announcing = false;
    }
    // Changes saved while announcing still need their own announcement.
    if (this.dirty && this.saved && !this.closed) this.options.clock.setTimeout(() => void this.announce(), 0);
  }

  // ---- sending ------------------------------------------------------------------------------

  /**
   * Seals and sends one message after the earlier ones, within the sending limits; dropped when
   * the session closed, reconnected or lost its socket meanwhile. A sealing failure rejects this
   * send only.
   */
  private send(message: SyncMessage, generation: number = this.generation): Promise<void> {
    const run = async (): Promise<void> => {
      if (!this.live(generation) || !this.socketOpen) return;
      const frame = await this.channel.seal(message);
      const clock = this.options.clock;
      for (;;) {
        if (!this.live(generation) || !this.socketOpen) return;
        const now = clock.now();
        while (this.sent.length > 0 && this.sent[0].at <= now - SessionLimit.sendWindowMs) this.sentBytes -= this.sent.shift()!.size;
        if (
          this.sent.length < SessionLimit.sendFrames &&
          this.sentBytes + frame.length <= SessionLimit.sendBytes &&
          this.socket!.bufferedAmount <= SessionLimit.socketBuffer
        ) {
          break;
        }
        await sendStep(clock);
      }
      this.socket!.send(frame);
      this.sent.push({ at: clock.now(), size: frame.length });
      this.sentBytes += frame.length;
    };
    const result = this.sendQueue.then(run);
    this.sendQueue = result.catch(() => undefined);
    return result;
  }

  /** Sends, turning a failure into the "failed" state. */
  private async post(message: SyncMessage, generation: number = this.generation): Promise<void> {
    try {
      await this.send(message, generation);
    } catch (error) {
      this.fail(error, generation);
    }
  }

  // ---- transfers ----------------------------------------------------------------------------

  private retention(): { bytes: number; retaining: number } {
    let bytes = 0;
    let retaining = 0;
    for (const transfer of this.transfers.values()) {
      bytes += transfer.retained;
      if (transfer.retained > 0) retaining++;
    }
    return { bytes, retaining };
  }

  private roomFor(size: number): boolean {
    const { bytes, retaining } = this.retention();
    return retaining < SessionLimit.transfers && bytes + size <= SessionLimit.retainedBytes;
  }

  /** Offers `update` (what `target` lacks) to the session that announced `request`. */
  private offer(
    update: Uint8Array,
    target: string,
    request: string,
    vector: string,
    pairingDigest: string | undefined,
    whole: Uint8Array | undefined,
  ): void {
    if (this.transfers.has(target)) return;
    if (update.length > SyncLimit.update) {
      this.set('failed', new Error(SyncError.partLimit));
      return;
    }
    const pairing = pairingDigest !== undefined;
    if (pairing) {
      const waiting = [...this.transfers.entries()].filter(([, t]) => t.pairing && !t.accepted);
      if (waiting.length >= SessionLimit.transfers) {
        const [oldest, transfer] = waiting[0];
        transfer.cancel();
        this.transfers.delete(oldest);
      }
    }
    const { bytes, retaining } = this.retention();
    if (retaining >= SessionLimit.transfers || (!pairing && bytes + update.length > SessionLimit.retainedBytes)) {
      this.deferredOffers.delete(target);
      this.deferredOffers.set(target, { request, vector, pairingDigest });
      for (const oldest of this.deferredOffers.keys()) {
        if (this.deferredOffers.size <= SessionLimit.deferredOffers) break;
        this.deferredOffers.delete(oldest);
      }
      return;
    }
    this.deferredOffers.delete(target);
    const transfer = new OutgoingTransfer(update.length, request, pairingDigest, this.options.clock);
    this.transfers.set(target, transfer);
    const generation = this.generation;
    const task = this.runTransfer(transfer, update, target, vector, whole, generation).finally(() => {
      this.tasks.delete(task);
      if (this.transfers.get(target) === transfer) this.transfers.delete(target);
      if (!this.live(generation)) return;
      this.drainOffers();
      if (this.transfers.size === 0 && this.deferredOffers.size === 0) void this.announce();
    });
    transfer.task = task;
    this.tasks.add(task);
  }

  private async runTransfer(
    transfer: OutgoingTransfer,
    update: Uint8Array,
    target: string,
    vector: string,
    whole: Uint8Array | undefined,
    generation: number,
  ): Promise<void> {
    try {
      let bytes = update;
      if (transfer.pairing) {
        transfer.transfer = crypto.randomUUID();
        await this.send(
          {
            type: 'ack',
            sender: this.sender,
            target,
            request: transfer.request,
            digest: transfer.digest!,
            pairing: 'offer',
            transfer: transfer.transfer,
            size: transfer.size,
            credit: 0,
          },
          generation,
        );
        if (!(await transfer.granted(0))) return;
        if (!this.live(generation)) return;
        // The document may have moved while the joiner made up its mind: send what it lacks now.
        bytes = whole ? Y.diffUpdate(whole, decodeBase64Url(vector, SyncLimit.vector)) : new Uint8Array();
        if (!whole || bytes.length !== transfer.size) syncFail(SyncError.invalidMessage);
      }
      if (bytes.length <= SyncLimit.part) {
        await this.send(
          { type: 'update', sender: this.sender, target, request: transfer.request, update: encodeBase64Url(bytes) },
          generation,
        );
        return;
      }
      const id = transfer.transfer ?? crypto.randomUUID();
      transfer.transfer = id;
      for (const part of splitUpdate(bytes)) {
        if (!this.live(generation) || !this.socketOpen || transfer.cancelled) return;
        if (transfer.pairing && !(await transfer.granted(part.index))) return;
        if (!this.live(generation) || !this.socketOpen) return;
        await this.send(
          {
            type: 'update-part',
            sender: this.sender,
            target,
            request: transfer.request,
            transfer: id,
            index: part.index,
            size: bytes.length,
            update: part.update,
          },
          generation,
        );
      }
    } catch (error) {
      this.fail(error, generation);
    }
  }

  /** Offers the deferred offers again, oldest first, while there is room. */
  private drainOffers(): void {
    if (this.closed || this.drainingOffers || !this.socketOpen || !this.saved || this.deferredOffers.size === 0) return;
    this.drainingOffers = true;
    try {
      const snapshot = this.snapshot();
      for (let n = this.deferredOffers.size; n > 0 && this.deferredOffers.size > 0; n--) {
        if (this.transfers.size >= SessionLimit.transfers) break;
        const [target, offer] = this.deferredOffers.entries().next().value!;
        this.deferredOffers.delete(target);
        const lacking = Y.diffUpdate(snapshot.update, decodeBase64Url(offer.vector, SyncLimit.vector));
        const pairing = offer.pairingDigest !== undefined;
        this.offer(lacking, target, offer.request, offer.vector, offer.pairingDigest, pairing ? snapshot.update : undefined);
      }
    } catch (error) {
      this.set('failed', error);
    } finally {
      this.drainingOffers = false;
    }
  }
}

function ack(sender: string, target: string, request: string, digest: string): AckMessage {
  return { type: 'ack', sender, target, request, digest };
}
