/** Error codes of writing assistance that the panel and its callers tell apart. */
export const AssistanceCode = {
  /** A request breaks the request rules. */
  invalid: 'MIRL_INVALID_ASSISTANCE',
  /** A request, follow-up, inference, answer or reply exceeds its size limit. */
  limit: 'MIRL_ASSISTANCE_LIMIT',
  /** The request was withdrawn, or the call was superseded or aborted. */
  revoked: 'MIRL_ASSISTANCE_REVOKED',
  /** The reply is not JSON, breaks the proposal rules, or a second, different reply arrived. */
  invalidProposal: 'MIRL_INVALID_PROPOSAL',
  /** The same request is already being sent. */
  busy: 'MIRL_ASSISTANCE_BUSY',
  /** The chosen model is not offered. */
  modelUnavailable: 'MIRL_ASSISTANCE_MODEL_UNAVAILABLE',
  /** The verification reply was not exactly "OK". */
  connectionFailed: 'MIRL_ASSISTANCE_CONNECTION_FAILED',
  /** A request, an answer or a record breaks the contract with the assistance host. */
  hostInvalid: 'MIRL_ASSISTANCE_HOST_INVALID',
  /** The assistance host is absent, failed, or refused the call. */
  hostUnavailable: 'MIRL_ASSISTANCE_HOST_UNAVAILABLE',
} as const;

/** One of the assistance error codes. */
export type AssistanceCodeValue = (typeof AssistanceCode)[keyof typeof AssistanceCode];

/** Throws the assistance error whose message is `code`. */
export function refuse(code: AssistanceCodeValue): never {
  throw new Error(code);
}

/** The error's code when it is one of ours, else null. */
export function assistanceCode(error: unknown): AssistanceCodeValue | null {
  const message = error instanceof Error ? error.message : null;
  return (Object.values(AssistanceCode) as string[]).includes(message ?? '') ? (message as AssistanceCodeValue) : null;
}

/** True when `error` says the call was withdrawn or aborted. */
export function isRevoked(error: unknown): boolean {
  return error instanceof Error && error.message === AssistanceCode.revoked;
}
