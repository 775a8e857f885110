// A 10 MB work difference between two browser pages through the relay server, beside the same
// bytes sent over a plain WebSocket forwarder on this machine. Bundled and run by sync.sh.
import { build } from 'esbuild';
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { join, resolve } from 'node:path';
import { chromium, type Page } from 'playwright-core';
import { WebSocket, WebSocketServer } from 'ws';
import { createChannel } from '../web/sync/channel';

const ROOT = resolve(process.cwd(), '..');
const SERVER = process.env.MIRL_SERVER ?? join(ROOT, 'build', 'mirl-server');
const CHARACTERS = Number(process.env.MIRL_BENCH_CHARS ?? 5_000_000); // "é" is two bytes in UTF-8: about 10 MB of update
const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 2);
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');

function freePort(): Promise<number> {
  return new Promise((done) => {
    const probe = createNetServer();
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => done(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

async function startRelay(port: number): Promise<ChildProcess> {
  const child = spawn(SERVER, ['--address', '127.0.0.1', '--port', String(port)], { stdio: ['ignore', 'ignore', 'inherit'] });
  for (const end = Date.now() + 10_000; Date.now() < end; await new Promise((r) => setTimeout(r, 50))) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/healthz`)).ok) return child;
    } catch {
      // not yet
    }
  }
  throw new Error('mirl-server did not start.');
}

/** Forwards every binary frame to the other connections of its path, as plainly as possible. */
async function plainForwarder(): Promise<{ address: string; close: () => void }> {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0, maxPayload: 4 << 20 });
  await new Promise((r) => server.once('listening', r));
  const rooms = new Map<string, Set<WebSocket>>();
  server.on('connection', (socket, request) => {
    const room = rooms.get(request.url ?? '') ?? new Set();
    rooms.set(request.url ?? '', room);
    room.add(socket);
    socket.on('message', (data, binary) => {
      for (const other of room) if (other !== socket && binary) other.send(data);
    });
    socket.on('close', () => room.delete(socket));
  });
  const address = server.address();
  return { address: `ws://127.0.0.1:${typeof address === 'object' ? address.port : 0}/raw`, close: () => server.close() };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main(): Promise<void> {
  const bundle = await build({ entryPoints: ['../web/sync/sync-page.ts'], bundle: true, format: 'esm', write: false, target: 'es2022' });
  const script = bundle.outputFiles[0].text;
  const pages = createServer((req, res) => {
    const js = req.url === '/page.js';
    res.writeHead(200, { 'content-type': js ? 'text/javascript' : 'text/html' });
    res.end(js ? script : '<!doctype html><meta charset="utf-8"><script type="module" src="/page.js"></script>');
  });
  await new Promise<void>((r) => pages.listen(0, '127.0.0.1', r));
  const pageAddress = pages.address();
  const origin = `http://127.0.0.1:${typeof pageAddress === 'object' && pageAddress ? pageAddress.port : 0}/`;
  const port = await freePort();
  const relay = await startRelay(port);
  const forwarder = await plainForwarder();
  const browser = await chromium.launch({ executablePath: process.env.MIRL_CHROMIUM ?? '/usr/bin/chromium', args, headless: true });
  const open = async (): Promise<Page> => {
    const page = await (await browser.newContext()).newPage();
    await page.goto(origin);
    await page.waitForFunction(() => 'syncPage' in globalThis);
    return page;
  };
  const relaySeconds: number[] = [];
  const rawSeconds: number[] = [];
  try {
    for (let run = 0; run < RUNS; run++) {
      const [a, b] = [await open(), await open()];
      const channel = createChannel();
      const boot: string = await a.evaluate(([ch, r]) => (globalThis as any).syncPage.open(crypto.randomUUID(), ch, r, null, 15_000), [channel, `ws://127.0.0.1:${port}/relay`] as const);
      await b.evaluate(([ch, r, w]) => (globalThis as any).syncPage.open(crypto.randomUUID(), ch, r, w, 15_000), [channel, `ws://127.0.0.1:${port}/relay`, boot] as const);
      await b.waitForFunction(() => (globalThis as any).syncPage.status().state === 'converged', undefined, { timeout: 30_000 });
      const arrival = b.evaluate((n) => (globalThis as any).syncPage.whenText(n), CHARACTERS);
      const started: number = await a.evaluate((n) => (globalThis as any).syncPage.insertText(n), CHARACTERS);
      const arrived: number = await arrival;
      relaySeconds.push((arrived - started) / 1000);
      await Promise.all([a.context().close(), b.context().close()]);

      const [sender, receiver] = [await open(), await open()];
      const size = 10 * 1024 * 1024;
      await receiver.evaluate(([r, n]) => (globalThis as any).syncPage.rawReceive(r, n), [forwarder.address, size] as const);
      const sent: number = await sender.evaluate(([r, n]) => (globalThis as any).syncPage.rawSend(r, n), [forwarder.address, size] as const);
      const done: number = await receiver.evaluate(() => (globalThis as any).syncPage.rawDone());
      rawSeconds.push((done - sent) / 1000);
      await Promise.all([sender.context().close(), receiver.context().close()]);
    }
  } finally {
    await browser.close();
    relay.kill('SIGTERM');
    forwarder.close();
    pages.close();
  }
  const mb = (CHARACTERS * 2) / 1e6;
  console.log(`10 MB work difference, ${RUNS} runs, median:`);
  console.log(`  sync session through mirl-server (sealed, in parts, within the sending limits): ${median(relaySeconds).toFixed(1)} s (${(mb / median(relaySeconds)).toFixed(2)} MB/s), runs ${relaySeconds.map((s) => s.toFixed(1)).join(' / ')}`);
  console.log(`  same bytes over a plain WebSocket forwarder (Node ws): ${median(rawSeconds).toFixed(2)} s (${(10.49 / median(rawSeconds)).toFixed(0)} MB/s)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
