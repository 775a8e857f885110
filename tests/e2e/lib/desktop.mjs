// Drives the real desktop host (its test build) under Xvfb through
// WebKitWebDriver. Everything listens on loopback only.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { saveScreenshot, tempFolder } from './files.mjs';
import { BUILD, ROOT, SHOTS, TEST_BINARY } from './paths.mjs';

export { BUILD, ROOT, SHOTS, TEST_BINARY };

/** Resolves after `ms` milliseconds. */
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A TCP port on 127.0.0.1 that was free a moment ago. */
export async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

/** Waits until `probe` answers something truthy, or fails after `ms`. */
export async function until(probe, ms = 15000, what = 'condition') {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
}

function run(cmd, args, env) {
  return new Promise((resolvePromise) => {
    const p = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    p.stdout.on('data', (d) => (out += d));
    p.stderr.on('data', (d) => (out += d));
    p.on('close', (code) => resolvePromise({ code, out }));
  });
}

/**
 * Openbox now and then never answers on a loaded machine (seen once in a few hundred
 * starts): start it again rather than fail the whole suite, and say why when it keeps failing.
 */
async function startWindowManager(env) {
  let errors = '';
  for (let attempt = 1; attempt <= 3; attempt++) {
    const wm = spawn('openbox', ['--sm-disable'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    wm.stderr.on('data', (d) => (errors += d));
    let exit = null;
    wm.on('exit', (code, signal) => (exit = `exited with ${code ?? signal}`));
    try {
      await until(async () => exit === null && (await run('wmctrl', ['-m'], env)).code === 0, 10000, 'the window manager');
      return wm;
    } catch (e) {
      wm.kill();
      errors += `attempt ${attempt}: ${exit ?? (e instanceof Error ? e.message : String(e))}\n`;
    }
  }
  throw new Error(`the window manager did not start: ${errors.slice(-2000)}`);
}

/**
 * An X display with a window manager, and folders of its own for the app. There is no D-Bus
 * session unless a test brings its own (`startSessionBus`): the app then keeps its device
 * secret in the owner-only file, and no keyring prompt can ever wait for a click.
 */
export async function startDesktop() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const display = await new Promise((resolveDisplay, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolveDisplay(':' + text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  const folder = tempFolder('e2e');
  const home = folder.path;
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
    NO_AT_BRIDGE: '1',
    GDK_BACKEND: 'x11',
    // Without this, the first client on the display would start a session bus of its own.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'runtime', 'no-session-bus')}`,
  };
  for (const d of ['data', 'cache', 'config', 'runtime']) mkdirSync(join(home, d), { recursive: true, mode: 0o700 });
  mkdirSync(join(home, 'config', 'openbox'), { recursive: true });
  const wm = await startWindowManager(env);
  return {
    display,
    env,
    home,
    async windows() {
      const { out } = await run('wmctrl', ['-l'], env);
      return out.split('\n').filter((l) => l.trim());
    },
    /** Asks the window manager to close the window titled MIRL, as its close button does. */
    async closeWindow() {
      return (await run('wmctrl', ['-c', 'MIRL'], env)).code === 0;
    },
    async stop() {
      wm.kill();
      xvfb.kill();
      await sleep(100);
      // An engine process may outlive its window by a moment and still write its caches here.
      for (let attempt = 1; ; attempt++) {
        try {
          folder.remove();
          return;
        } catch (error) {
          if (attempt >= 50) throw error;
          await sleep(100);
        }
      }
    },
  };
}

/**
 * A private D-Bus session for `desktop` (dbus-run-session), with a real Secret Service when
 * `keyringPassword` is given: gnome-keyring-daemon, its login keyring unlocked with that password
 * from standard input. `env` is the desktop's environment on that bus; `stop` ends both.
 */
export async function startSessionBus(desktop, { keyringPassword } = {}) {
  const script = `echo "bus $DBUS_SESSION_BUS_ADDRESS"
    if [ -n "$KEYRING_PASSWORD" ]; then
      printf %s "$KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
      keyring=$!
      for i in $(seq 100); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
          --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
        sleep 0.1
      done
    fi
    echo ready
    cat >/dev/null
    if [ -n "$keyring" ]; then kill "$keyring"; wait "$keyring"; fi`;
  // A bus that starts no service on demand: with the desktop's service folders, the first
  // keyring call would start a keyring daemon that waits on a password prompt.
  const config = join(desktop.home, 'session-bus.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=${join(desktop.home, 'runtime')}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n`,
  );
  const child = spawn('dbus-run-session', [`--config-file=${config}`, '--', 'bash', '-c', script], {
    env: { ...desktop.env, DBUS_SESSION_BUS_ADDRESS: '', KEYRING_PASSWORD: keyringPassword ?? '' },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const exited = new Promise((r) => child.on('exit', r));
  let out = '';
  const address = await new Promise((resolveBus, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const bus = /^bus (\S+)$/m.exec(out);
      if (bus && /^ready$/m.test(out)) resolveBus(bus[1]);
    });
    child.on('exit', (code) => reject(new Error(`dbus-run-session exited with ${code}: ${out}`)));
  });
  return {
    address,
    env: { ...desktop.env, DBUS_SESSION_BUS_ADDRESS: address },
    async stop() {
      child.stdin.end();
      await Promise.race([exited, sleep(5000).then(() => child.kill())]);
    },
  };
}

/** The test build (or another `binary`) launched directly, without WebDriver. */
export function launchHost(desktop, extraEnv = {}, { binary = TEST_BINARY } = {}) {
  const child = spawn(binary, [], { env: { ...desktop.env, ...extraEnv }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));
  return { child, exited, output: () => output };
}

/** A WebDriver session with the test build (or another test-build `binary`) as its browser. */
export async function startSession(
  desktop,
  extraEnv = {},
  { ready = 'document.documentElement.dataset.booted === "true" || !!document.querySelector(".atelier, .opening-failure")', binary = TEST_BINARY } = {},
) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...desktop.env, ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  driver.stdout.on('data', (d) => (log += d));
  driver.stderr.on('data', (d) => (log += d));
  const base = `http://127.0.0.1:${port}`;
  try {
    await until(async () => (await fetch(`${base}/status`)).ok, 10000, 'WebKitWebDriver');
    const created = await call(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        },
      },
    });
    const session = new Session(base, created.sessionId, driver, () => log);
    try {
      // An element looked for may still be on its way (a panel's code loads when it first opens):
      // lookups wait for it a while, as a user would.
      await session.cmd('POST', '/timeouts', { implicit: 10000 });
      await until(async () => (await session.url()).startsWith('app://localhost/'), 15000, 'the page');
      await until(() => session.execute(`return ${ready}`), 20000, 'page boot');
    } catch (e) {
      await session.stop();
      throw e;
    }
    return session;
  } catch (e) {
    // A failed start must not leave the driver (and the test run) hanging.
    driver.kill();
    throw e;
  }
}

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body ? { 'content-type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.error} ${json.value?.message}`);
  return json.value;
}

/** A WebDriver session on the desktop app: scripts, clicks, typing and screenshots. */
export class Session {
  constructor(base, id, driver, log) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.log = log;
  }
  cmd(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }
  url() {
    return this.cmd('GET', '/url');
  }
  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }
  /** The value of one page expression. */
  js(expression, ...args) {
    return this.execute(`return ${expression}`, args);
  }
  /** Waits up to 20 s for a page expression to hold; `what` names it in the failure. */
  wait(expression, what, ...args) {
    return until(() => this.js(expression, ...args), 20000, what);
  }
  /** Clicks the first element an XPath finds (for buttons known by their text). */
  async clickXPath(xpath) {
    const el = await this.cmd('POST', '/element', { using: 'xpath', value: xpath });
    await this.cmd('POST', `/element/${Object.values(el)[0]}/click`, {});
  }
  /** Runs an async body; its value (or thrown text) comes back as {ok, value}. */
  async run(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ ok: true, value }), (e) => done({ ok: false, value: typeof e === 'string' ? e : String(e && e.message || e), type: typeof e }));`;
    return this.cmd('POST', '/execute/async', { script, args });
  }
  async find(css) {
    const el = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return Object.values(el)[0];
  }
  async click(css) {
    const id = await this.find(css);
    await this.cmd('POST', `/element/${id}/click`, {});
  }
  async type(css, text) {
    const id = await this.find(css);
    await this.cmd('POST', `/element/${id}/value`, { text });
  }
  /** Presses and releases each key in turn, as the keyboard does (WebDriver key values, e.g. "\uE00C" for Escape). */
  async keys(...keys) {
    const actions = keys.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.cmd('DELETE', '/actions');
  }
  async screenshot(name) {
    const png = await this.cmd('GET', '/screenshot');
    return saveScreenshot(name, Buffer.from(png, 'base64'));
  }
  async stop() {
    try {
      await call(this.base, 'DELETE', `/session/${this.id}`);
    } catch {
      /* the browser may already be gone */
    }
    this.driver.kill();
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.on('exit', r)));
  }
}
