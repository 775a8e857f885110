/** What the relay session reports; the Library adds "off" for a work without a channel. */
export type SessionState = 'disconnected' | 'waiting' | 'catching-up' | 'converged' | 'failed';

/** The sync state the interface shows. */
export type SyncState = 'off' | SessionState;
