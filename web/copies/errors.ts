/** Error codes of the copy files, compared exactly by the copies manager. */
export const CopyCode = {
  permission: 'MIRL_COPY_PERMISSION',
  fileInvalid: 'MIRL_COPY_FILE_INVALID',
  busy: 'MIRL_COPY_BUSY',
  cancelled: 'MIRL_COPY_CANCELLED',
  readbackFailed: 'MIRL_COPY_READBACK_FAILED',
} as const;

/** One of the copy file codes. */
export type CopyCodeValue = (typeof CopyCode)[keyof typeof CopyCode];

/** The error a copy operation fails with: its code as the message. */
export function copyError(code: string): Error {
  return new Error(code);
}

/** Fails with the signal's reason once it is aborted. */
export function throwIfAborted(signal: AbortSignal): void {
  if (signal.aborted) throw signal.reason;
}
