// Debian's Chromium for tests and benchmarks: where it is and how it runs on a closed network.
// Never downloads a browser.
import { execFileSync } from 'node:child_process';

/** Debian's Chromium, or the one named by MIRL_CHROMIUM. */
export function chromiumPath() {
  if (process.env.MIRL_CHROMIUM) return process.env.MIRL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const found = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (found) return found;
    } catch {
      /* try the next name */
    }
  }
  return '/usr/bin/chromium';
}

/** Flags for a browser that reaches out to nothing on its own. */
export const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Only loopback: any other host name fails to resolve. */
export const LOOPBACK_ONLY = '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1';

/** The flags of one launch; the sandbox is dropped only when running as root, where it cannot start. */
export function chromiumArgs({ loopbackOnly = false } = {}) {
  const args = [...CHROMIUM_ARGS];
  if (loopbackOnly) args.push(LOOPBACK_ONLY);
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}
