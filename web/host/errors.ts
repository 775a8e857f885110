/** Error codes of the host bridge that callers tell apart. */
export const HostCode = {
  /** No bridge: the page is not inside the desktop host. */
  unavailable: 'MIRL_HOST_UNAVAILABLE',
  websiteUnavailable: 'MIRL_WEBSITE_UNAVAILABLE',
  /** The host answered something other than its confirmation, or refused. */
  websiteUnconfirmed: 'MIRL_WEBSITE_UNCONFIRMED',
} as const;
