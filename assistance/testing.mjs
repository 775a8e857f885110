/**
 * Test helpers: the real program started as the desktop host starts it, and
 * requests made the way the host makes them.
 */
import { spawn } from 'node:child_process';
import { randomBytes, randomUUID } from 'node:crypto';
import { chmodSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
export const SCRIPT = join(HERE, 'native-assistance.mjs');

/** A fresh owner-only storage folder, and its removal. */
export function storageFolder() {
  const dir = mkdtempSync(join(tmpdir(), 'mirl-assistance-'));
  chmodSync(dir, 0o700);
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/**
 * Starts the program with a descriptor for `storage` and `env` on top of
 * this process's environment; answers once the ready line is in. By default
 * the sources run under the runtime running this file.
 */
export async function startProgram({
  storage,
  env = {},
  hostId = `urn:uuid:${randomUUID()}`,
  runtime = process.execPath,
  script = SCRIPT,
}) {
  const capability = randomBytes(32).toString('hex');
  const child = spawn(runtime, ['--no-env-file', '--no-install', script], {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise((r) => child.on('exit', (code) => r(code)));
  child.stdin.write(`${JSON.stringify({ version: 1, capability, hostId, storageDirectory: storage })}\n`);
  const line = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')));
    });
    child.on('exit', (code) => reject(new Error(`the program ended with ${code} before its ready line`)));
  });
  const { port } = JSON.parse(line);
  const base = `http://127.0.0.1:${port}`;
  let csrf = null;

  const program = {
    base,
    port,
    capability,
    hostId,
    exited,
    /** Ends the program by closing its input, as the host does. */
    async stop() {
      child.stdin.end();
      return exited;
    },
    kill() {
      child.kill('SIGKILL');
      return exited;
    },
    /** One request with the headers of the desktop host; `override` replaces or removes (null) some. */
    async call(path, { method = 'POST', body, requestId = randomUUID(), override = {}, signal } = {}) {
      const headers = {
        accept: 'application/json',
        'x-mirl-native-capability': capability,
        'x-mirl-request-id': requestId,
      };
      if (method === 'POST') {
        headers.origin = base;
        headers['content-type'] = 'application/json';
        if (csrf) headers['x-mirl-assistance'] = csrf;
      }
      for (const [k, v] of Object.entries(override)) {
        if (v === null) delete headers[k];
        else headers[k] = v;
      }
      const res = await fetch(`${base}${path}`, { method, headers, body, signal });
      const text = await res.text();
      return { status: res.status, type: res.headers.get('content-type'), text, json: text ? JSON.parse(text) : null };
    },
    /** "connection", keeping the session token for the POSTs that follow. */
    async connection() {
      const res = await program.call('/assistance/connection', { method: 'GET' });
      if (res.status === 200) csrf = res.json.csrf;
      return res;
    },
    action(name, value) {
      return program.call(`/assistance/${name}`, { body: JSON.stringify(value) });
    },
  };
  return program;
}
