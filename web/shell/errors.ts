/** Error codes and messages of the shell that callers tell apart. */
export const ShellCode = {
  /** Another window or tab of the same origin holds the writing lock. */
  alreadyOpen: 'MIRL_ALREADY_OPEN',
} as const;

/** Conditions of the shell reported with these exact sentences. */
export const ShellMessage = {
  noWritingLock: 'This browser does not support the manuscript writing lock.',
} as const;
