// Measures process start → page module running, and the resident memory of
// the host with all its WebKit processes, for the host and for a bare window.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, TEST_BINARY, sleep, startDesktop, startSessionBus, until } from '../tests/e2e/lib/desktop.mjs';
import { median } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 7);

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      /* gone */
    }
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}

function memoryKiB(pids, field) {
  let total = 0;
  for (const pid of pids) {
    try {
      const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(text.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))[1]);
    } catch {
      /* gone */
    }
  }
  return total;
}

async function once(desktop, binary, runIndex, extraEnv) {
  const env = { ...desktop.env, ...extraEnv, MIRL_TEST_TIMING: '1' };
  // A fresh profile for every run: the first start of the app on a machine.
  env.XDG_DATA_HOME = join(desktop.home, `data-${runIndex}`);
  env.XDG_CACHE_HOME = join(desktop.home, `cache-${runIndex}`);
  env.XDG_CONFIG_HOME = join(desktop.home, `config-${runIndex}`);
  const started = Date.now();
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const marks = {};
  let buf = '';
  child.stdout.on('data', (d) => {
    buf += d;
    for (const m of buf.matchAll(/mirl-timing (\S+) ([\d.-]+)/g)) marks[m[1]] = Number(m[2]);
  });
  await until(() => marks['module-running'] !== undefined, 20000, 'the page module');
  await sleep(1500);
  const pids = descendants(child.pid);
  const result = {
    main: marks.main - started,
    key: marks['device-key'] === undefined ? NaN : marks['device-key'] - started,
    window: marks['window-shown'] - started,
    module: marks['module-running'] - started,
    rss: memoryKiB(pids, 'Rss') / 1024,
    pss: memoryKiB(pids, 'Pss') / 1024,
    processes: pids.length,
  };
  child.kill();
  await new Promise((r) => child.on('exit', r));
  return result;
}

const desktop = await startDesktop();
// The desktop keyring: gnome-keyring in a private session bus, its secret made by a first start
// that is not counted, so every measured start looks the secret up as a daily start does.
const bus = await startSessionBus(desktop, { keyringPassword: 'mot de passe du banc' });
const onBus = { DBUS_SESSION_BUS_ADDRESS: bus.address };
// A session bus with no Secret Service on it: what a bus alone costs the engine and the toolkit.
const bare = await startSessionBus(desktop);
const onBareBus = { DBUS_SESSION_BUS_ADDRESS: bare.address };
try {
  await once(desktop, TEST_BINARY, 'keyring-first', onBus);
  const configs = [
    ['mirl host, D-Bus session, device secret in the keyring', TEST_BINARY, onBus],
    ['mirl host, D-Bus session without Secret Service (owner-only file)', TEST_BINARY, onBareBus],
    ['minimal WebKitGTK window, D-Bus session', join(BUILD, 'bench_minimal_webview'), onBareBus],
    ['mirl host, no D-Bus session (owner-only file)', TEST_BINARY, {}],
    ['minimal WebKitGTK window, no D-Bus session', join(BUILD, 'bench_minimal_webview'), {}],
  ];
  // Runs interleaved, one of each program in turn: on a shared machine the load drifts, and a
  // ratio is only fair between starts made at the same moments.
  const runs = configs.map(() => []);
  for (let i = 0; i < RUNS; i++) {
    for (const [c, [name, binary, env]] of configs.entries()) runs[c].push(await once(desktop, binary, `${name.length}-${i}`, env));
  }
  const rows = configs.map(([name], c) => ({
    name,
    main: median(runs[c].map((r) => r.main)),
    key: median(runs[c].map((r) => r.key)),
    window: median(runs[c].map((r) => r.window)),
    module: median(runs[c].map((r) => r.module)),
    rss: median(runs[c].map((r) => r.rss)),
    pss: median(runs[c].map((r) => r.pss)),
    processes: runs[c][0].processes,
  }));
  console.log(`host start-up, median of ${RUNS} cold starts (fresh profile each), ms from spawn; memory 1.5 s after the module ran`);
  console.log('| program | main() | device key ready | window shown | page module running | RSS MiB (all processes) | PSS MiB | processes |');
  console.log('|---|---|---|---|---|---|---|---|');
  const ms = (v) => (Number.isNaN(v) ? '—' : v.toFixed(0));
  for (const r of rows)
    console.log(`| ${r.name} | ${ms(r.main)} | ${ms(r.key)} | ${ms(r.window)} | ${ms(r.module)} | ${r.rss.toFixed(1)} | ${r.pss.toFixed(1)} | ${r.processes} |`);
  // The goals, each beside its peer: the bare window in the same kind of session.
  const [withKeyring, , bareBus, noBus, bareNoBus] = rows;
  const ratio = (name, value, peer, unit) => {
    const x = value / peer;
    console.log(`${name.padEnd(58)} ${value.toFixed(unit === 'ms' ? 0 : 1)} ${unit} vs ${peer.toFixed(unit === 'ms' ? 0 : 1)} ${unit}: ${x.toFixed(2)}× (goal ≤ 1.15×, ${x <= 1.15 ? 'within' : 'OVER'})`);
  };
  ratio('first page script, no D-Bus session, beside the bare window', noBus.module, bareNoBus.module, 'ms');
  ratio('first page script, keyring session, beside the bare window', withKeyring.module, bareBus.module, 'ms');
  ratio('PSS, no D-Bus session, beside the bare window', noBus.pss, bareNoBus.pss, 'MiB');
  ratio('PSS, keyring session, beside the bare window', withKeyring.pss, bareBus.pss, 'MiB');
} finally {
  await bare.stop();
  await bus.stop();
  await desktop.stop();
}
