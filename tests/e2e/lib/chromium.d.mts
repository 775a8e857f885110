/** Debian's Chromium, or the one named by MIRL_CHROMIUM. */
export function chromiumPath(): string;
/** Flags for a browser that reaches out to nothing on its own. */
export const CHROMIUM_ARGS: readonly string[];
/** Only loopback: any other host name fails to resolve. */
export const LOOPBACK_ONLY: string;
/** The flags of one launch; the sandbox is dropped only when running as root. */
export function chromiumArgs(options?: { loopbackOnly?: boolean }): string[];
