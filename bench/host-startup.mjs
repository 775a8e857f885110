// Measures process start → page module running, and the resident memory of
// the host with all its WebKit processes, for the host and for a bare window.
// MIRL_BENCH_COMPARE_BINARY names another build of the test host (an earlier one, for before and
// after figures): it runs in the same interleaved rounds.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, TEST_BINARY, sleep, startDesktop, startSessionBus, until } from '../tests/e2e/lib/desktop.mjs';
import { reportGoal } from './lib/goals.mjs';
import { median, percentile } from './lib/stats.mjs';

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
  // The host's memory once its workspace is drawn (the bare window has no more to draw than its
  // module), after the same settling time for both.
  if (binary !== BARE) await until(() => marks['workspace-drawn'] !== undefined, 30000, 'the workspace');
  await sleep(1500);
  const pids = descendants(child.pid);
  const result = {
    main: marks.main - started,
    key: marks['device-key'] === undefined ? NaN : marks['device-key'] - started,
    window: marks['window-shown'] - started,
    module: marks['module-running'] - started,
    workspace: marks['workspace-drawn'] === undefined ? NaN : marks['workspace-drawn'] - started,
    rss: memoryKiB(pids, 'Rss') / 1024,
    pss: memoryKiB(pids, 'Pss') / 1024,
    processes: pids.length,
  };
  child.kill();
  await new Promise((r) => child.on('exit', r));
  return result;
}

const BARE = join(BUILD, 'bench_minimal_webview');
const COMPARE = process.env.MIRL_BENCH_COMPARE_BINARY;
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
    ['minimal WebKitGTK window, D-Bus session', BARE, onBareBus],
    ['mirl host, no D-Bus session (owner-only file)', TEST_BINARY, {}],
    ['minimal WebKitGTK window, no D-Bus session', BARE, {}],
  ];
  if (COMPARE) {
    await once(desktop, COMPARE, 'compare-keyring-first', onBus);
    configs.push(['compared build, D-Bus session, device secret in the keyring', COMPARE, onBus]);
    configs.push(['compared build, no D-Bus session (owner-only file)', COMPARE, {}]);
  }
  // Runs interleaved, one of each program in turn: on a shared machine the load drifts, and a
  // ratio is only fair between starts made at the same moments.
  const runs = configs.map(() => []);
  for (let i = 0; i < RUNS; i++) {
    for (const [c, [name, binary, env]] of configs.entries()) runs[c].push(await once(desktop, binary, `${name.length}-${i}`, env));
  }
  const summary = (samples) => ({ p50: median(samples), p95: percentile(samples, 95) });
  const rows = configs.map(([name], c) => {
    const of = (field) => summary(runs[c].map((r) => r[field]));
    return { name, main: of('main'), key: of('key'), window: of('window'), module: of('module'), workspace: of('workspace'), rss: of('rss'), pss: of('pss'), processes: runs[c][0].processes };
  });
  console.log(`host start-up, ${RUNS} cold starts of each (fresh profile each), ms from spawn, p50 / p95; memory 1.5 s after the workspace was drawn (the bare window: after its module ran)`);
  console.log('| program | main() | device key ready | window shown | page module running | workspace drawn | RSS MiB (all processes) | PSS MiB | processes |');
  console.log('|---|---|---|---|---|---|---|---|---|');
  const ms = (v) => (Number.isNaN(v.p50) ? '—' : `${v.p50.toFixed(0)} / ${v.p95.toFixed(0)}`);
  const mib = (v) => `${v.p50.toFixed(1)} / ${v.p95.toFixed(1)}`;
  for (const r of rows)
    console.log(`| ${r.name} | ${ms(r.main)} | ${ms(r.key)} | ${ms(r.window)} | ${ms(r.module)} | ${ms(r.workspace)} | ${mib(r.rss)} | ${mib(r.pss)} | ${r.processes} |`);
  // The goals, each beside its peer: the bare window in the same kind of session.
  const [withKeyring, , bareBus, noBus, bareNoBus] = rows;
  const where = 'desktop webview';
  const goal = (name, measured, peer, unit) =>
    reportGoal({ goal: name, where, measured, peer, peerName: 'the bare WebKitGTK window', limit: { ratio: 1.15 }, unit });
  goal('first page script, no D-Bus session', noBus.module, bareNoBus.module, 'ms');
  goal('first page script, keyring session', withKeyring.module, bareBus.module, 'ms');
  goal('memory (PSS, all processes) with the workspace drawn, no D-Bus session', noBus.pss, bareNoBus.pss, 'MiB');
  goal('memory (PSS, all processes) with the workspace drawn, keyring session', withKeyring.pss, bareBus.pss, 'MiB');
} finally {
  await bare.stop();
  await bus.stop();
  await desktop.stop();
}
