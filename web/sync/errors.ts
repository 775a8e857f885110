/** The codes that sync callers tell apart; each is thrown as the message of an `Error`. */
export const SyncError = {
  invalidChannel: 'MIRL_INVALID_CHANNEL',
  invalidEncoding: 'MIRL_INVALID_SYNC_ENCODING',
  tooLarge: 'MIRL_SYNC_TOO_LARGE',
  invalidEnvelope: 'MIRL_INVALID_SYNC_ENVELOPE',
  invalidMessage: 'MIRL_INVALID_SYNC_MESSAGE',
  invalidPart: 'MIRL_INVALID_SYNC_PART',
  partLimit: 'MIRL_SYNC_PART_LIMIT',
  insecureRelay: 'MIRL_INSECURE_RELAY',
  queueLimit: 'MIRL_SYNC_QUEUE_LIMIT',
  invalidRemoteWork: 'MIRL_INVALID_REMOTE_WORK',
  workCapacity: 'MIRL_WORK_CAPACITY',
  invalidInvitation: 'MIRL_INVALID_INVITATION',
  pairingRelayUnavailable: 'MIRL_PAIRING_RELAY_UNAVAILABLE',
  pairingPeerUnavailable: 'MIRL_PAIRING_PEER_UNAVAILABLE',
  pairingQueueLimit: 'MIRL_PAIRING_QUEUE_LIMIT',
  pairingCreditLimit: 'MIRL_PAIRING_CREDIT_LIMIT',
  qrUnavailable: 'MIRL_QR_UNAVAILABLE',
  qrImageTooLarge: 'MIRL_QR_IMAGE_TOO_LARGE',
  invalidQr: 'MIRL_INVALID_QR',
  invalidPresenceName: 'MIRL_INVALID_PRESENCE_NAME',
  invalidPresence: 'MIRL_INVALID_PRESENCE',
} as const;

/** One of the sync codes. */
export type SyncErrorCode = (typeof SyncError)[keyof typeof SyncError];

/** Throws `code` as an `Error` message. */
export function syncFail(code: SyncErrorCode): never {
  throw new Error(code);
}

/** Whether `error` is an `Error` carrying `code`. */
export function hasCode(error: unknown, code: string): boolean {
  return error instanceof Error && error.message === code;
}

/** The message of the abort error a cancelled join ends with. */
export const PAIRING_CANCELLED = 'Pairing cancelled';

/** The error a cancelled join ends with: an abort, which the interface shows no message for. */
export function pairingCancelled(): DOMException {
  return new DOMException(PAIRING_CANCELLED, 'AbortError');
}

/** Whether `error` is an abort (a cancelled action), which ends without a message. */
export function isAbort(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}
