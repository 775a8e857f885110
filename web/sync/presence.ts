import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import type { SyncClock } from './clock';

/** One client present in the work, as the participant list shows it. */
export interface Participant {
  /** Its Yjs client id. */
  readonly id: number;
  /** Its name with the " · " and 8-digit suffix it travels with. */
  readonly name: string;
  /** Whether it is this device's own client. */
  readonly own: boolean;
}

/** The presence a session carries, as the session and the interface use it. */
export interface SessionPresence {
  /** The awareness the editor writes the cursor into and draws the others from. */
  readonly awareness: Awareness;
  /** Whether a local state is shared. */
  readonly sharing: boolean;
  /** Every known state. */
  readonly participants: readonly Participant[];
  /** Shares a chosen name (`MIRL_INVALID_PRESENCE_NAME` when refused). */
  enable(name: string): void;
  /** Stops sharing. */
  disable(): void;
  /** Sends the local state now; `force` renews it first. */
  announce(force: boolean): void;
  /** Takes a received presence update; answers whether it was taken. Never throws. */
  receive(update: string, sentAt: number): boolean;
  /** Forgets every other participant (the connection dropped). */
  disconnected(): void;
  /** Calls `listener` when the participants or the sharing change; answers its removal. */
  subscribe(listener: () => void): () => void;
  /**
   * Withdraws the local state when it is shared and answers the update that tells the others
   * (base64url), for the session to send before it closes; null when nothing is shared.
   */
  withdraw(): string | null;
  /** Stops everything; nothing is sent afterwards. */
  close(): void;
}

/** Sends one presence update (base64url) with the sender's clock. */
export type PresenceSend = (update: string, sentAt: number) => Promise<void>;

/** Makes the presence of a session over the work's document, on the session's clock. */
export type PresenceFactory = (doc: Y.Doc, send: PresenceSend, clock: SyncClock) => SessionPresence;
