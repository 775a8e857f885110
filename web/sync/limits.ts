/** Sizes, counts and times shared by the envelope, the messages, the part collector and the session. */
export const SyncLimit = {
  /** Largest sealed frame, and the default maximum of a decoded field. */
  envelope: 2_097_152,
  /** Format byte, nonce and authentication tag. */
  overhead: 29,
  /** Largest whole update that may be sent or reassembled. */
  update: 33_554_432,
  /** Size of every part of a split update but the last. */
  part: 131_072,
  /** Largest decoded state vector of a hello. */
  vector: 65_536,
  /** Largest decoded presence update. */
  presence: 1024,
  /** Exact size of a decoded digest. */
  digest: 32,
  /** Partial transfers a receiver holds at once. */
  pendingTransfers: 4,
  /** A partial transfer is forgotten this long after its first part arrived. */
  partExpiryMs: 180_000,
} as const;

/** The session's own bounds on sending, receiving and retaining. */
export const SessionLimit = {
  /** Frames sent in any window of `sendWindowMs`. */
  sendFrames: 500,
  /** Bytes sent in any window of `sendWindowMs`. */
  sendBytes: 3_145_728,
  sendWindowMs: 10_020,
  /** Unsent bytes the socket may hold before the next frame waits. */
  socketBuffer: 2_097_152,
  /** Step of every wait on the sending limits. */
  sendStepMs: 100,
  /** Frames received and not yet processed. */
  queuedFrames: 128,
  queuedBytes: 4_194_304,
  /** Outgoing transfers that retain bytes, and the bytes they retain. */
  transfers: 4,
  retainedBytes: 33_554_432,
  /** Offers put off for lack of room. */
  deferredOffers: 16,
  /** Announcements remembered while their confirmation may arrive. */
  probes: 4,
  /** A pairing transfer waiting this long for a grant is abandoned. */
  grantTimeoutMs: 15_000,
  /** Parts granted per credit step of a pairing transfer. */
  creditWindow: 8,
  pollMs: 15_000,
  reconnectMs: 1000,
} as const;

/** The format byte of every sealed frame. */
export const ENVELOPE_FORMAT = 2;

/** Associated data of every frame: this text followed by the room. */
export const SYNC_DOMAIN = 'MIRL/sync/v2/';
