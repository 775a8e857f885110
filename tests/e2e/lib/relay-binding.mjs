// The desktop test build pointed at a relay of the test's own: a copy of the executable whose
// relay binding is rewritten (as a packaging step would), and a self-signed certificate for it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { TEST_BINARY } from './paths.mjs';

const PREFIX = 'MIRL_NATIVE_RELAY_BINDING=';
const SUFFIX = '|END_MIRL_NATIVE_RELAY_BINDING|';

/** A copy of the test build in `folder` whose relay binding names `relay`. */
export function withRelayBinding(folder, relay) {
  const bytes = readFileSync(TEST_BINARY);
  // The marker itself, not the prefix text the host reads it with.
  const start = bytes.indexOf(`${PREFIX}wss://`);
  assert.ok(start >= 0, 'the test build carries a relay binding marker');
  const end = bytes.indexOf(0, start);
  const marker = Buffer.from(`${PREFIX}${relay}${SUFFIX}`);
  assert.ok(marker.length < 512, 'the binding fits the room kept for it');
  bytes.fill(0, start, Math.max(end, start + marker.length));
  marker.copy(bytes, start);
  const copy = join(folder, 'mirl-test');
  writeFileSync(copy, bytes);
  chmodSync(copy, 0o755);
  return copy;
}

/** A certificate and key for 127.0.0.1, valid for a day, in `folder`. */
export function selfSignedCertificate(folder) {
  const cert = join(folder, 'relay.crt');
  const key = join(folder, 'relay.key');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert], {
    stdio: 'ignore',
  });
  return { cert, key };
}
