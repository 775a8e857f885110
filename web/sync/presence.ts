import type * as Y from 'yjs';

/** What the session needs of the presence it carries. */
export interface SessionPresence {
  /** Whether a local state is shared. */
  readonly sharing: boolean;
  /** Sends the local state now; `force` renews it first. */
  announce(force: boolean): void;
  /** Takes a received presence update; answers whether it was taken. Never throws. */
  receive(update: string, sentAt: number): boolean;
  /** Forgets every other participant (the connection dropped). */
  disconnected(): void;
  close(): void;
}

/** Sends one presence update (base64url) with the sender's clock. */
export type PresenceSend = (update: string, sentAt: number) => Promise<void>;

/** Makes the presence of a session over the work's document. */
export type PresenceFactory = (doc: Y.Doc, send: PresenceSend) => SessionPresence;

/** A session without presence: nothing is shared and what arrives is ignored. */
export const noPresence: PresenceFactory = () => ({
  sharing: false,
  announce: () => undefined,
  receive: () => false,
  disconnected: () => undefined,
  close: () => undefined,
});
