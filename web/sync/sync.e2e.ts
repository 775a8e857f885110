// Three browser pages holding one shared work converge through the real relay server on loopback,
// across random edits, dropped connections and relay restarts; after a quiet spell every page
// holds the same state and every journal replays to it.
//
// Run from web/ after `./mirl build` (system Chromium, loopback only):
//   npx esbuild sync/sync.e2e.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=node_modules/.mirl-e2e/sync.mjs && node node_modules/.mirl-e2e/sync.mjs [seeds…]
import { build } from 'esbuild';
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { join, resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { below, pick, prng } from '../testing';
import { createChannel } from './channel';

const ROOT = resolve(process.cwd(), '..');
const SERVER = process.env.MIRL_SERVER ?? join(ROOT, 'build', 'mirl-server');
const chromiumPath = process.env.MIRL_CHROMIUM ?? '/usr/bin/chromium';
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const STEPS = 60;
const QUIET_MS = 60_000;

interface Status {
  state: string;
  saved: string;
  vector: string;
  markdown: string;
}

/** A free loopback port, so that the relay can be restarted on the same address. */
function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createNetServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => done(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

/** The relay server on loopback; answers once /healthz responds. */
async function startRelay(port: number): Promise<ChildProcess> {
  const child = spawn(SERVER, ['--address', '127.0.0.1', '--port', String(port)], { stdio: ['ignore', 'ignore', 'inherit'] });
  const end = Date.now() + 10_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`mirl-server exited with ${child.exitCode}`);
    try {
      if ((await fetch(`http://127.0.0.1:${port}/healthz`)).ok) return child;
    } catch {
      // not listening yet
    }
    if (Date.now() > end) throw new Error('mirl-server did not start.');
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function stopRelay(child: ChildProcess, signal: NodeJS.Signals): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((r) => child.once('exit', r));
  child.kill(signal);
  await exited;
}

async function pageServer(): Promise<{ server: Server; origin: string }> {
  const bundle = await build({ entryPoints: ['sync/sync-page.ts'], bundle: true, format: 'esm', write: false, target: 'es2022' });
  const script = bundle.outputFiles[0].text;
  const html = '<!doctype html><meta charset="utf-8"><script type="module" src="/page.js"></script>';
  const server = createServer((req, res) => {
    const js = req.url === '/page.js';
    res.writeHead(200, { 'content-type': js ? 'text/javascript' : 'text/html' });
    res.end(js ? script : html);
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const address = server.address();
  return { server, origin: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/` };
}

async function run(seed: number, browser: Browser, origin: string): Promise<void> {
  const random = prng(seed);
  const port = await freePort();
  let relay = await startRelay(port);
  const address = `ws://127.0.0.1:${port}/relay`;
  const channel = createChannel();
  const workId = crypto.randomUUID();
  const contexts = await Promise.all([0, 1, 2].map(() => browser.newContext()));
  try {
    const pages: Page[] = [];
    let bootstrap: string | null = null;
    for (const context of contexts) {
      const page = await context.newPage();
      await page.goto(origin);
      await page.waitForFunction(() => 'syncPage' in globalThis);
      const whole: string = await page.evaluate(
        ([id, ch, relayAddress, boot]) => (globalThis as any).syncPage.open(id, ch, relayAddress, boot, 300),
        [workId, channel, address, bootstrap] as const,
      );
      bootstrap ??= whole;
      pages.push(page);
    }

    for (let step = 0; step < STEPS; step++) {
      const roll = random();
      if (roll < 0.08) await pick(random, pages).evaluate(() => (globalThis as any).syncPage.drop());
      else if (roll < 0.12) {
        // Now abruptly, now with the server's own drain.
        await stopRelay(relay, random() < 0.5 ? 'SIGKILL' : 'SIGTERM');
        await new Promise((r) => setTimeout(r, below(random, 400)));
        relay = await startRelay(port);
      } else {
        const page = pick(random, pages);
        await page.evaluate(([s, n, tag]) => (globalThis as any).syncPage.edit(s, n, tag), [below(random, 1e9), 1 + below(random, 3), `s${seed}e${step}`] as const);
      }
      await new Promise((r) => setTimeout(r, below(random, 60)));
    }

    const statuses = () => Promise.all(pages.map((p) => p.evaluate(() => (globalThis as any).syncPage.status() as Status)));
    const end = Date.now() + QUIET_MS;
    let last: Status[] = await statuses();
    while (!last.every((s) => s.vector === last[0].vector && s.markdown === last[0].markdown && s.saved === 'saved')) {
      if (Date.now() > end) throw new Error(`seed ${seed}: no convergence; states ${last.map((s) => s.state).join(', ')}`);
      await new Promise((r) => setTimeout(r, 200));
      last = await statuses();
    }
    for (const page of pages) await page.evaluate(() => (globalThis as any).syncPage.settle());
    for (const [n, page] of pages.entries()) {
      const stored = await page.evaluate((id) => (globalThis as any).syncPage.read(id), workId);
      if (stored.vector !== last[0].vector || stored.markdown !== last[0].markdown) throw new Error(`seed ${seed}: page ${n + 1}'s journal lacks saved edits.`);
    }
    console.log(`seed ${seed}: three pages converged (${last[0].markdown.length} characters of Markdown); every journal replays to the same state`);
  } finally {
    await Promise.all(contexts.map((c) => c.close()));
    await stopRelay(relay, 'SIGTERM');
  }
}

async function main(): Promise<void> {
  const seeds = process.argv.slice(2).map(Number).filter(Number.isFinite);
  const { server, origin } = await pageServer();
  const browser = await chromium.launch({ executablePath: chromiumPath, args, headless: true });
  try {
    for (const seed of seeds.length > 0 ? seeds : [1, 2, 3]) await run(seed, browser, origin);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
