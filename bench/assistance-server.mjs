// The browser edition's assistance route, against the provider stand-in on
// loopback, every request made the way its caller makes it:
//  - "connection" and an "infer" the stand-in answers at once, through
//    mirl-server's /assistance/ (page → server → program → stand-in → page);
//  - the same asked of a program started directly, with the host's headers;
//  - the completion asked of the stand-in directly (the peer);
//  - the first "connection" of a fresh server, which launches the program.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram, storageFolder } from '../assistance/testing.mjs';
import { startProvider } from '../tests/stand-ins/provider.mjs';
import { BUILD } from '../tests/e2e/lib/desktop.mjs';
import { startMirlServer } from '../tests/e2e/lib/server.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 200);
const LAUNCHES = Number(process.env.MIRL_BENCH_LAUNCHES ?? 10);
const RUNTIME = join(BUILD, 'assistance', 'bun');
const SCRIPT = join(BUILD, 'assistance', 'native-assistance.mjs');

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const row = (name, xs) => console.log(`| ${name} | ${pct(xs, 50).toFixed(2)} | ${pct(xs, 95).toFixed(2)} | ${xs.length} |`);
const timed = async (n, f) => {
  const times = [];
  for (let i = 0; i < n; i++) {
    const t = performance.now();
    await f(i);
    times.push(performance.now() - t);
  }
  return times;
};
const body = JSON.stringify({ model: 'stand-in-large', instructions: 'Connection check only.', input: 'Réponds uniquement OK' });

const provider = await startProvider();
const data = mkdtempSync(join(tmpdir(), 'mirl-bench-assistance-server-'));
const serverArgs = (dir) => ['--assistance', BUILD, '--assistance-data', dir];
const server = await startMirlServer({ web: null, args: serverArgs(data), env: provider.env });
const folder = storageFolder();
let program;
try {
  const page = (path, init = {}) =>
    fetch(`${server.url}${path}`, {
      ...init,
      headers: { accept: 'application/json', ...(init.method === 'POST' ? { 'content-type': 'application/json', origin: server.url } : {}), ...init.headers },
    });
  const first = await (await page('/assistance/connection')).json();
  const url = (await (await page('/assistance/connect', { method: 'POST', body: '{}', headers: { 'x-mirl-assistance': first.csrf } })).json()).url;
  await provider.approve(url);
  const signed = await (await page('/assistance/connection')).json();
  if (signed.phase !== 'connected') throw new Error(`not connected: ${signed.phase}`);
  const relayedConnection = await timed(RUNS, async () => (await page('/assistance/connection')).json());
  const csrf = (await (await page('/assistance/connection')).json()).csrf;
  const relayedInfer = await timed(RUNS, async () => {
    const r = await (await page('/assistance/infer', { method: 'POST', body, headers: { 'x-mirl-assistance': csrf } })).json();
    if (r.text !== 'OK') throw new Error('unexpected reply through the server');
  });

  program = await startProgram({ storage: folder.dir, env: provider.env, runtime: RUNTIME, script: SCRIPT });
  await program.connection();
  await provider.approve((await program.action('connect', {})).json.url);
  const directConnection = await timed(RUNS, () => program.connection());
  const directInfer = await timed(RUNS, async () => {
    if ((await program.call('/assistance/infer', { body })).json?.text !== 'OK') throw new Error('unexpected reply from the program');
  });

  const access = [...provider.state.access.keys()].pop();
  const peer = await timed(RUNS, async () => {
    const res = await fetch(`${provider.base}/v1/responses`, {
      method: 'POST',
      headers: { authorization: `Bearer ${access}`, 'content-type': 'application/json', accept: 'application/json' },
      body: JSON.stringify({ ...JSON.parse(body), store: false }),
    });
    await res.text();
  });

  // A fresh server each time: its first "connection" launches the program.
  const launches = [];
  for (let i = 0; i < LAUNCHES; i++) {
    const dir = mkdtempSync(join(tmpdir(), 'mirl-bench-assistance-launch-'));
    const fresh = await startMirlServer({ web: null, args: serverArgs(dir), env: provider.env });
    try {
      const t = performance.now();
      await (await fetch(`${fresh.url}/assistance/connection`, { headers: { accept: 'application/json' } })).json();
      launches.push(performance.now() - t);
    } finally {
      await fresh.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  }

  console.log('\nAssistance through mirl-server (ms, stand-in answering at once)\n');
  console.log('| measure | p50 | p95 | n |');
  console.log('|---|---|---|---|');
  row('page → mirl-server /assistance/infer → program → stand-in → page', relayedInfer);
  row('the program asked directly (Node fetch → program → stand-in)', directInfer);
  row('peer: direct HTTP POST to the same stand-in (Node fetch)', peer);
  row('page → mirl-server /assistance/connection → program → page', relayedConnection);
  row('"connection" asked of the program directly', directConnection);
  row('first "connection" of a fresh server (the program\'s launch included)', launches);
} finally {
  await program?.stop();
  folder.remove();
  await server.stop();
  await provider.close();
  rmSync(data, { recursive: true, force: true });
}
