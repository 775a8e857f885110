// Starts the real mirl-server (and, for several nodes, a redis-server of the
// test's own) on loopback. Every process stops with the test.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, freePort, until } from './desktop.mjs';

export const SERVER_BINARY = join(BUILD, 'mirl-server');
export const WEB_DIR = join(BUILD, 'web');

/** Waits for a child's exit; resolves with its code (or 128 + signal number). */
function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode ?? 128);
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? (signal ? 128 : 0))));
}

/**
 * mirl-server on 127.0.0.1 and a free port (or `port`), serving `web` (null for the relay alone).
 * With `config` the file alone says where to listen and what to serve. `binary` runs another
 * build of the program (an unpacked package). `url` is the page's origin, `relay` the relay
 * address the page derives from it.
 */
export async function startMirlServer({ args = [], web = WEB_DIR, port = 0, config = null, binary = SERVER_BINARY } = {}) {
  const argv = config
    ? ['--config', config, ...args]
    : ['--address', '127.0.0.1', '--port', String(port), ...(web ? ['--web', web] : []), ...args];
  const child = spawn(binary, argv, { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => (log += d));
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.once('exit', (code) => reject(new Error(`mirl-server exited with ${code}: ${log}`)));
    child.once('error', reject);
  });
  const { port: bound } = new URL(url);
  return {
    url,
    port: Number(bound),
    relay: url.replace(/^http/, 'ws') + '/relay',
    pid: child.pid,
    log: () => log,
    /** SIGTERM: the clean drain; resolves with the exit code. */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited(child);
    },
    /** SIGKILL: a crash. */
    async kill() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited(child);
    },
  };
}

/** A redis-server without persistence on loopback; `restart` brings it back on the same port. */
export async function startRedis() {
  const port = await freePort();
  const dir = mkdtempSync(join(tmpdir(), 'mirl-redis-'));
  let child;
  const launch = async () => {
    child = spawn(
      'redis-server',
      ['--port', String(port), '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no', '--dir', dir, '--loglevel', 'warning'],
      { stdio: 'ignore' },
    );
    await until(async () => {
      const { connect } = await import('node:net');
      return new Promise((resolve) => {
        const s = connect(port, '127.0.0.1', () => {
          s.destroy();
          resolve(true);
        });
        s.on('error', () => resolve(false));
      });
    }, 10000, 'redis-server');
  };
  await launch();
  return {
    port,
    url: `redis://127.0.0.1:${port}`,
    async kill() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited(child);
    },
    async restart() {
      await this.kill();
      await launch();
    },
    async stop() {
      await this.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
