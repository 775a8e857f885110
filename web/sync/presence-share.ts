import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate, removeAwarenessStates } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import { decodeBase64Url, encodeBase64Url } from './base64url';
import { systemClock, type SyncClock, type TimerHandle } from './clock';
import { syncFail, SyncError } from './errors';
import { SyncLimit } from './limits';
import type { Participant, PresenceFactory, PresenceSend, SessionPresence } from './presence';
import { encodePresenceEntry, presenceColours, presenceName, PresenceLimit, readPresenceUpdate } from './presence-state';

type AwarenessChanges = { added: number[]; updated: number[]; removed: number[] };

/**
 * The presence a relay session carries: a y-protocols awareness on the work's document, shared
 * only once the author chose a name, announced shortly after each local change, and fed with
 * the others' states after strict checks and in this device's own colours.
 */
export class PresenceShare implements SessionPresence {
  readonly awareness: Awareness;
  /** A pending announcement. */
  timer: TimerHandle | undefined;
  closed = false;
  private readonly listeners = new Set<() => void>();
  private shown = '';

  constructor(
    doc: Y.Doc,
    /** The session's way to send a presence message. */
    readonly send: PresenceSend,
    private readonly clock: SyncClock = systemClock,
  ) {
    this.awareness = new Awareness(doc);
    // Nothing is shared until the author asks.
    this.awareness.setLocalState(null);
    this.awareness.on('update', this.onUpdate);
    this.awareness.on('change', this.onChange);
    this.shown = this.signature();
  }

  /** Whether a local state exists. */
  get sharing(): boolean {
    return !this.closed && this.awareness.getLocalState() !== null;
  }

  /** Every known state: the local one first, then the others as they came. */
  get participants(): Participant[] {
    const local = this.awareness.clientID;
    const list: Participant[] = [];
    for (const [id, state] of this.awareness.getStates()) {
      const name = (state as { user?: { name?: unknown } }).user?.name;
      if (typeof name !== 'string') continue;
      const entry = { id, name, own: id === local };
      if (entry.own) list.unshift(entry);
      else list.push(entry);
    }
    return list;
  }

  /** Calls `listener` when the participants or the sharing change (not on a cursor move); answers its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  /** Shares `chosen` as this client's name (`MIRL_INVALID_PRESENCE_NAME` when closed or refused). */
  enable(chosen: string): void {
    if (this.closed) syncFail(SyncError.invalidPresenceName);
    const client = this.awareness.clientID;
    const name = presenceName(chosen, client);
    this.awareness.setLocalState({ user: { name, ...presenceColours(client) } });
  }

  /** Stops sharing; the withdrawal goes out at once. */
  disable(): void {
    if (this.sharing) this.awareness.setLocalState(null);
  }

  /**
   * Sends the local state now (a withdrawal when there is none); `force` renews it first.
   * `MIRL_INVALID_PRESENCE` when it would exceed 1024 bytes: nothing is sent.
   */
  announce(force: boolean): void {
    if (this.closed) return;
    const awareness = this.awareness;
    if (force && this.sharing) awareness.setLocalState(awareness.getLocalState());
    this.cancelTimer();
    const update = encodeAwarenessUpdate(awareness, [awareness.clientID]);
    if (update.length > SyncLimit.presence) syncFail(SyncError.invalidPresence);
    // The session turns a failed send into its own state; presence has nothing to add.
    void this.send(encodeBase64Url(update), this.clock.now()).catch(() => undefined);
  }

  /**
   * Withdraws the local state without sending it and answers the withdrawal to send (base64url),
   * or null when nothing is shared or it would exceed 1024 bytes. The session sends it as it
   * closes, so that the others drop this client at once rather than when its state ages out.
   */
  withdraw(): string | null {
    if (!this.sharing) return null;
    this.cancelTimer();
    this.awareness.off('update', this.onUpdate);
    this.awareness.setLocalState(null);
    this.awareness.on('update', this.onUpdate);
    const update = encodeAwarenessUpdate(this.awareness, [this.awareness.clientID]);
    return update.length > SyncLimit.presence ? null : encodeBase64Url(update);
  }

  /** Takes a received update when it is recent, well formed, another client's and room remains. Never throws. */
  receive(update: string, sentAt: number): boolean {
    try {
      if (this.closed || !Number.isSafeInteger(sentAt) || sentAt < 0) return false;
      const now = this.clock.now();
      if (sentAt < now - PresenceLimit.maxAgeMs || sentAt > now + PresenceLimit.maxAheadMs) return false;
      const entry = readPresenceUpdate(decodeBase64Url(update, SyncLimit.presence));
      if (!entry) return false;
      const awareness = this.awareness;
      const { client, clock, state } = entry;
      if (client === awareness.clientID) return false;
      const states = awareness.getStates();
      if (!states.has(client)) {
        let others = 0;
        for (const id of states.keys()) if (id !== awareness.clientID) others++;
        // The local client keeps its place whether or not it shares.
        if (others >= PresenceLimit.clients - 1) return false;
      }
      // The sender's colours and anything else it put there give way to this device's own.
      const rewritten = state && { user: { name: state.user.name, ...presenceColours(client) }, cursor: state.cursor };
      applyAwarenessUpdate(awareness, encodePresenceEntry(client, clock, rewritten), this);
      return true;
    } catch {
      return false;
    }
  }

  /** Forgets every other client (the connection dropped). */
  disconnected(): void {
    if (this.closed) return;
    const others = [...this.awareness.getStates().keys()].filter((id) => id !== this.awareness.clientID);
    if (others.length > 0) removeAwarenessStates(this.awareness, others, this);
  }

  /** Stops everything; the awareness goes, and with it the local state. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.cancelTimer();
    this.awareness.off('update', this.onUpdate);
    this.awareness.off('change', this.onChange);
    this.awareness.destroy();
    this.listeners.clear();
  }

  private cancelTimer(): void {
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
  }

  private readonly onUpdate = (changes: AwarenessChanges, origin: unknown): void => {
    if (origin !== 'local' || this.closed || this.timer !== undefined) return;
    const local = this.awareness.clientID;
    if (![...changes.added, ...changes.updated, ...changes.removed].includes(local)) return;
    if (this.awareness.getLocalState() === null) {
      this.tryAnnounce();
      return;
    }
    this.timer = this.clock.setTimeout(() => {
      this.timer = undefined;
      this.tryAnnounce();
    }, PresenceLimit.announceDelayMs);
  };

  private tryAnnounce(): void {
    try {
      this.announce(false);
    } catch {
      // An oversized state is not sent; the next change tries again.
    }
  }

  private readonly onChange = (): void => {
    const next = this.signature();
    if (next === this.shown) return;
    this.shown = next;
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  };

  private signature(): string {
    return JSON.stringify([this.sharing, this.participants.map((p) => [p.id, p.name])]);
  }
}

/** Makes the `PresenceShare` of a session. */
export const presenceShare: PresenceFactory = (doc, send, clock) => new PresenceShare(doc, send, clock);
