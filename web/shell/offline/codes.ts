/** Error codes of the offline shell that callers and the interface tell apart. */
export const OfflineCode = {
  /** `install` without a held install prompt. */
  installPromptUnavailable: 'MIRL_INSTALL_PROMPT_UNAVAILABLE',
  /** `activateUpdate` with no waiting worker, or while an activation runs. */
  noWaitingUpdate: 'MIRL_NO_WAITING_UPDATE',
  /** The waiting worker did not take control in time. */
  updateTimeout: 'MIRL_UPDATE_TIMEOUT',
  /** The worker's release manifest is not version 1 with a valid id and 3 to 64 assets. */
  invalidRelease: 'MIRL_INVALID_SHELL_RELEASE',
  /** One asset entry of the manifest is malformed or repeated. */
  invalidAsset: 'MIRL_INVALID_SHELL_ASSET',
  /** The manifest lacks the page or the web manifest. */
  incompleteRelease: 'MIRL_INCOMPLETE_SHELL_RELEASE',
  /** An asset could not be fetched as a plain same-origin answer. */
  fetchFailed: 'MIRL_SHELL_FETCH_FAILED',
  /** An asset's bytes are too large or differ from their digest. */
  integrityFailed: 'MIRL_SHELL_INTEGRITY_FAILED',
  /** The body of the worker's 503 answer: neither cached nor fetchable. */
  shellUnavailable: 'MIRL_OFFLINE_SHELL_UNAVAILABLE',
} as const;

/** One of the offline shell's codes. */
export type OfflineCodeValue = (typeof OfflineCode)[keyof typeof OfflineCode];
