// Writing assistance figures, against the provider stand-in on loopback:
//  - one "infer" through the desktop host (page → assistance_request →
//    program → stand-in → back), beside the same completion asked of the
//    stand-in directly (the peer) and of the installed program directly, and
//    beside a bridge round trip that relays nothing (assistance_cancel of an
//    unknown id), which splits the overhead into its parts;
//  - the assistance program's cold launch to its ready line, started as the
//    host starts it, and the page's first "connection" (launch included).
import { spawn } from 'node:child_process';
import { randomBytes, randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram, storageFolder } from '../assistance/testing.mjs';
import { startProvider } from '../tests/stand-ins/provider.mjs';
import { BUILD, startDesktop, startSession, until } from '../tests/e2e/lib/desktop.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 200);
const LAUNCHES = Number(process.env.MIRL_BENCH_LAUNCHES ?? 15);
const RUNTIME = join(BUILD, 'assistance', 'bun');
const SCRIPT = join(BUILD, 'assistance', 'native-assistance.mjs');

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const row = (name, xs) =>
  console.log(`| ${name} | ${pct(xs, 50).toFixed(2)} | ${pct(xs, 95).toFixed(2)} | ${xs.length} |`);

const body = JSON.stringify({ model: 'stand-in-large', instructions: 'Connection check only.', input: 'Réponds uniquement OK' });

async function coldLaunch(env) {
  const storage = mkdtempSync(join(tmpdir(), 'mirl-bench-assistance-'));
  const times = [];
  try {
    for (let i = 0; i < LAUNCHES; i++) {
      const started = performance.now();
      const child = spawn(RUNTIME, ['--no-env-file', '--no-install', SCRIPT], { env, stdio: ['pipe', 'pipe', 'ignore'] });
      child.stdin.write(
        `${JSON.stringify({ version: 1, capability: randomBytes(32).toString('hex'), hostId: `urn:uuid:${randomUUID()}`, storageDirectory: storage })}\n`,
      );
      await new Promise((resolve) => child.stdout.once('data', resolve));
      times.push(performance.now() - started);
      child.stdin.end();
      await new Promise((r) => child.on('exit', r));
    }
  } finally {
    rmSync(storage, { recursive: true, force: true });
  }
  return times;
}

const provider = await startProvider();
const desktop = await startDesktop();
const opened = join(desktop.home, 'opened');
let session;
try {
  const launches = await coldLaunch({ ...process.env, ...provider.env });

  session = await startSession(desktop, { ...provider.env, MIRL_TEST_OPENED_ADDRESSES: opened });
  const run = async (script, args = []) => {
    const r = await session.run(script, args);
    if (!r.ok) throw new Error(r.value);
    return r.value;
  };
  const first = await run(`
    const t = performance.now();
    await __MIRL_HOST__.invoke('assistance_request', { requestId: crypto.randomUUID(), action: 'connection' });
    return performance.now() - t;`);
  // Sign in: the host opens the address, the bench plays the browser.
  const connectId = await run(`
    const c = JSON.parse((await __MIRL_HOST__.invoke('assistance_request', { requestId: crypto.randomUUID(), action: 'connection' })).body);
    const requestId = crypto.randomUUID();
    await __MIRL_HOST__.invoke('assistance_request', { requestId, action: 'connect', csrf: c.csrf, body: '{}' });
    await __MIRL_HOST__.invoke('assistance_open_authorization', { requestId });
    return requestId;`);
  await until(() => existsSync(opened), 10000, 'the opened address');
  const address = readFileSync(opened, 'utf8').trim().split('\n').pop();
  if ((await provider.approve(address)).status !== 200) throw new Error(`sign-in failed (${connectId})`);

  const relayed = await run(
    `
    const [runs, body] = args;
    const c = JSON.parse((await __MIRL_HOST__.invoke('assistance_request', { requestId: crypto.randomUUID(), action: 'connection' })).body);
    if (c.phase !== 'connected') throw new Error('not connected: ' + c.phase);
    const infer = [], bridge = [];
    for (let i = 0; i < runs; i++) {
      let t = performance.now();
      const r = await __MIRL_HOST__.invoke('assistance_request', { requestId: crypto.randomUUID(), action: 'infer', csrf: c.csrf, body });
      infer.push(performance.now() - t);
      if (JSON.parse(r.body).text !== 'OK') throw new Error('unexpected reply');
      t = performance.now();
      await __MIRL_HOST__.invoke('assistance_cancel', { requestId: crypto.randomUUID() });
      bridge.push(performance.now() - t);
    }
    return { infer, bridge };`,
    [RUNS, body],
  );

  // The same completion asked of the stand-in directly, with the token the program was given.
  const access = [...provider.state.access.keys()].pop();
  const direct = [];
  for (let i = 0; i < RUNS; i++) {
    const t = performance.now();
    const res = await fetch(`${provider.base}/v1/responses`, {
      method: 'POST',
      headers: { authorization: `Bearer ${access}`, 'content-type': 'application/json', accept: 'application/json' },
      body: JSON.stringify({ ...JSON.parse(body), store: false }),
    });
    await res.text();
    direct.push(performance.now() - t);
  }

  // And asked of an installed program directly, with the host's headers.
  const folder = storageFolder();
  const program = await startProgram({ storage: folder.dir, env: provider.env, runtime: RUNTIME, script: SCRIPT });
  const own = [];
  try {
    await program.connection();
    const connect = await program.action('connect', {});
    await provider.approve(connect.json.url);
    await program.connection();
    for (let i = 0; i < RUNS; i++) {
      const t = performance.now();
      const r = await program.call('/assistance/infer', { body });
      own.push(performance.now() - t);
      if (r.json?.text !== 'OK') throw new Error('unexpected reply from the program');
    }
  } finally {
    await program.stop();
    folder.remove();
  }

  console.log('\nAssistance relay (ms, stand-in answering at once)\n');
  console.log('| measure | p50 | p95 | n |');
  console.log('|---|---|---|---|');
  row('page → assistance_request "infer" → host → program → stand-in → page', relayed.infer);
  row('peer: direct HTTP POST to the same stand-in (Node fetch)', direct);
  row('the program asked directly (Node fetch → program → stand-in)', own);
  row('bridge round trip relaying nothing (assistance_cancel, unknown id)', relayed.bridge);
  console.log('\nAssistance program launch (ms)\n');
  console.log('| measure | p50 | p95 | n |');
  console.log('|---|---|---|---|');
  row('spawn → ready line (bun + bundled script, fresh storage)', launches);
  row('first "connection" from the page (launch + answer)', [first]);
} finally {
  await session?.stop();
  await desktop.stop();
  await provider.close();
}
