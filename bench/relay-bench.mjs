// Drives bench_relay_client against each relay in turn and prints the figures
// side by side. Every process listens on loopback and is stopped at the end.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, ROOT, sleep } from '../tests/e2e/lib/desktop.mjs';
import { startRedis } from '../tests/e2e/lib/server.mjs';

const CLIENT = join(BUILD, 'bench_relay_client');
const SERVER = join(BUILD, 'mirl-server');
const DURATION = Number(process.env.MIRL_BENCH_SECONDS ?? 5);
const IDLE = 5000;
// Limits off: the benchmark measures relaying, not the abuse guards.
const OPEN = ['--frames-per-second', '0', '--bytes-per-second', '0', '--max-connections-per-address', '0',
  '--connects-per-minute', '0', '--max-room-connections', '0', '--idle-timeout', '600'];

// On a machine with room for it, each relay gets a core of its own and the load another set,
// so the relays are compared on equal terms.
const PIN = cpus().length >= 8;
const cores = { relayA: '2', relayB: '3', redis: '4', client: '6-9' };
const pinned = (which, cmd, args) => (PIN ? ['taskset', ['-c', cores[which], cmd, ...args]] : [cmd, args]);

function launch(which, cmd, args) {
  const [c, a] = pinned(which, cmd, args);
  const child = spawn(c, a, { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on \S+:(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`${cmd} exited with ${code}`)));
  });
  return { child, port };
}

async function stop(child) {
  if (child.exitCode !== null) return;
  child.kill('SIGKILL');
  await new Promise((r) => child.once('exit', r));
}

function rssKiB(pid) {
  const text = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(text)[1]);
}

function fanout(nodes, extra) {
  const [c, a] = pinned('client', CLIENT, ['fanout', '--nodes', nodes.map((p) => `127.0.0.1:${p}`).join(','),
    '--rooms', '100', '--per-room', '10', '--size', '1024', '--duration', String(DURATION), '--warmup', '2',
    '--threads', '2', ...extra]);
  return JSON.parse(execFileSync(c, a, { encoding: 'utf8' }).trim());
}

async function idleBytes(pid, port, tls) {
  await sleep(300);
  const before = rssKiB(pid);
  const [c, a] = pinned('client', CLIENT, ['idle', '--nodes', `127.0.0.1:${port}`, '--count', String(IDLE), ...(tls ? ['--tls'] : [])]);
  const holder = spawn(c, a, { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    let out = '';
    holder.stdout.on('data', (d) => {
      out += d;
      if (out.includes('ready')) resolve();
    });
    holder.once('exit', (code) => reject(new Error(`idle client exited with ${code}`)));
  });
  await sleep(1000);
  const after = rssKiB(pid);
  holder.stdin.end();
  await new Promise((r) => holder.once('exit', r));
  return Math.round(((after - before) * 1024) / IDLE);
}

const rows = [];
const loads = [
  { name: 'saturated (4 frames in flight per sender)', args: ['--rate', '0', '--window', '4'] },
  { name: 'offered 2 frames/s per connection', args: ['--rate', '2'] },
  { name: 'offered 4 frames/s per connection', args: ['--rate', '4'] },
];
// Each figure is the median of a few runs, the relays taking turns, so that a
// busy moment of the machine does not land on one relay only.
const REPEATS = Number(process.env.MIRL_BENCH_REPEATS ?? 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const relays = [
  {
    label: 'mirl-server, one node',
    start: async () => {
      const a = launch('relayA', SERVER, ['--port', '0', ...OPEN]);
      return { ports: [await a.port], stop: () => stop(a.child) };
    },
  },
  {
    label: 'Node ws relay',
    start: async () => {
      const a = launch('relayA', process.execPath, [join(ROOT, 'bench', 'ws-relay.mjs'), '0']);
      return { ports: [await a.port], stop: () => stop(a.child) };
    },
  },
];
let haveRedis = true;
try {
  execFileSync('redis-server', ['--version']);
} catch {
  haveRedis = false;
  console.log('two nodes skipped: no redis-server');
}
if (haveRedis)
  relays.push({
    label: 'mirl-server, two nodes via Redis',
    start: async () => {
      const redis = await startRedis();
      const a = launch('relayA', SERVER, ['--port', '0', '--redis', redis.url, ...OPEN]);
      const b = launch('relayB', SERVER, ['--port', '0', '--redis', redis.url, ...OPEN]);
      const ports = [await a.port, await b.port];
      await sleep(300);
      return {
        ports,
        stop: async () => {
          await stop(a.child);
          await stop(b.child);
          await redis.stop();
        },
      };
    },
  });

console.log(`relay fan-out: 100 rooms × 10 connections, 1 KB binary frames, median of ${REPEATS} runs of ${DURATION} s${PIN ? ', one core per relay' : ''}`);
for (const load of loads) {
  const runs = new Map(relays.map((r) => [r.label, []]));
  for (let i = 0; i < REPEATS; i++) {
    for (const relay of relays) {
      const { ports, stop: end } = await relay.start();
      try {
        runs.get(relay.label).push(fanout(ports, load.args));
      } finally {
        await end();
      }
    }
  }
  for (const relay of relays) {
    const rs = runs.get(relay.label);
    const r = {
      relay: relay.label,
      load: load.name,
      delivered_per_s: median(rs.map((x) => x.delivered_per_s)),
      expected_per_s: median(rs.map((x) => x.expected_per_s)),
      p50_ms: median(rs.map((x) => x.p50_ms)),
      p99_ms: median(rs.map((x) => x.p99_ms)),
      runs: rs,
    };
    rows.push(r);
    console.log(`${relay.label.padEnd(34)} ${load.name.padEnd(42)} delivered ${String(r.delivered_per_s).padStart(7)}/s of ${String(r.expected_per_s).padStart(7)}/s  p50 ${r.p50_ms.toFixed(2)} ms  p99 ${r.p99_ms.toFixed(2)} ms`);
  }
}

console.log(`\nmemory per idle connection (${IDLE} connections, resident memory growth of the relay process)`);
const memory = [];
{
  const a = launch('relayA', SERVER, ['--port', '0', ...OPEN]);
  memory.push({ relay: 'mirl-server, ws', bytes: await idleBytes(a.child.pid, await a.port, false) });
  await stop(a.child);
}
{
  const dir = mkdtempSync(join(tmpdir(), 'mirl-bench-tls-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem')], { stdio: 'ignore' });
  const a = launch('relayA', SERVER, ['--port', '0', '--tls-cert', join(dir, 'cert.pem'), '--tls-key', join(dir, 'key.pem'), ...OPEN]);
  memory.push({ relay: 'mirl-server, wss', bytes: await idleBytes(a.child.pid, await a.port, true) });
  await stop(a.child);
  rmSync(dir, { recursive: true, force: true });
}
{
  const a = launch('relayA', process.execPath, [join(ROOT, 'bench', 'ws-relay.mjs'), '0']);
  memory.push({ relay: 'Node ws relay, ws', bytes: await idleBytes(a.child.pid, await a.port, false) });
  await stop(a.child);
}
for (const m of memory) console.log(`${m.relay.padEnd(24)} ${String(m.bytes).padStart(6)} bytes per idle connection`);

mkdirSync(join(BUILD, 'bench'), { recursive: true });
writeFileSync(join(BUILD, 'bench', 'relay.json'), JSON.stringify({ fanout: rows, memory }, null, 2));
