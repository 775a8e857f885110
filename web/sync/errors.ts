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
