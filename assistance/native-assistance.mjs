/**
 * The assistance program: started by the desktop host (or the browser
 * edition's server) with a launch descriptor on standard input, it answers the
 * assistance contract on a loopback port it announces in its ready line, and
 * ends when its standard input closes.
 */
import { createAccounts } from './accounts.mjs';
import { listenForCallback } from './callback.mjs';
import { LIMITS } from './contract.mjs';
import { MAX_DESCRIPTOR_BYTES, readDescriptor } from './descriptor.mjs';
import { revokeToken } from './oauth.mjs';
import { createProvider } from './provider.mjs';
import { createHandler } from './server.mjs';
import { readSettings } from './settings.mjs';
import { createAccountStore } from './storage.mjs';

const stdin = Bun.stdin.stream().getReader();

/** Reads standard input up to the first line feed; null when it is too long or ends first. */
async function readDescriptorLine() {
  const chunks = [];
  let size = 0;
  for (;;) {
    const { value, done } = await stdin.read();
    if (done) return null;
    const lf = value.indexOf(0x0a);
    const part = lf < 0 ? value : value.subarray(0, lf);
    size += part.byteLength;
    if (size > MAX_DESCRIPTOR_BYTES) return null;
    chunks.push(part);
    if (lf >= 0) break;
  }
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(Buffer.concat(chunks));
  } catch {
    return null;
  }
}

async function main() {
  const line = await readDescriptorLine();
  const descriptor = line === null ? null : readDescriptor(line);
  if (!descriptor) process.exit(2);
  let settings;
  try {
    settings = readSettings(process.env);
  } catch {
    process.exit(2);
  }

  const accounts = createAccounts({
    settings,
    provider: createProvider(settings),
    store: createAccountStore(descriptor.storageDirectory, descriptor.hostId),
    listen: listenForCallback,
  });
  let server;
  const handle = createHandler({
    capability: descriptor.capability,
    port: () => server.port,
    accounts,
    authorizationHost: new URL(settings.authorizeUrl).hostname,
    revoke: (token) => revokeToken(settings, token),
  });
  // No idle bound: a completion may take minutes before its first byte.
  server = Bun.serve({ hostname: '127.0.0.1', port: 0, fetch: handle, maxRequestBodySize: LIMITS.requestBody + 1, idleTimeout: 0 });

  const stop = () => {
    accounts.close();
    server.stop(true);
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.stdout.write(`${JSON.stringify({ version: 1, port: server.port })}\n`);

  // The input stays open for the program's whole life; its end is the signal to stop.
  for (;;) {
    const { done } = await stdin.read().catch(() => ({ done: true }));
    if (done) break;
  }
  stop();
}

main();
