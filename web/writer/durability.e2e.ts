// Durability as a user meets it: type continuously, kill the browser without warning, start it
// again on the same profile and check that every text reported "saved" is there.
//
// Run from web/ (system Chromium, loopback only):
//   npx esbuild writer/durability.e2e.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=node_modules/.mirl-e2e/durability.mjs && node node_modules/.mirl-e2e/durability.mjs
import { build } from 'esbuild';
import { mkdtempSync, rmSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type BrowserContext } from 'playwright-core';

const ROUNDS = 3;
const chromiumPath = process.env.MIRL_CHROMIUM ?? '/usr/bin/chromium';
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');

async function main(): Promise<void> {
  const bundle = await build({ entryPoints: ['writer/durability-page.ts'], bundle: true, format: 'esm', write: false, target: 'es2022' });
  const script = bundle.outputFiles[0].text;
  const page = '<!doctype html><meta charset="utf-8"><script type="module" src="/page.js"></script>';
  const server = createServer((req, res) => {
    const js = req.url === '/page.js';
    res.writeHead(200, { 'content-type': js ? 'text/javascript' : 'text/html' });
    res.end(js ? script : page);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/`;
  const profile = mkdtempSync(join(tmpdir(), 'mirl-durability-'));
  const id = crypto.randomUUID();
  let failures = 0;
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const first = await launch(profile);
      const tab = first.context.pages()[0] ?? (await first.context.newPage());
      await tab.goto(origin);
      await tab.waitForFunction(() => 'durability' in globalThis);
      const before: string = await tab.evaluate((workId) => (globalThis as any).durability.read(workId).catch(() => ''), id);
      await tab.evaluate((workId) => (globalThis as any).durability.start(workId), id);
      await tab.waitForTimeout(1000 + 500 * round);
      const saved: string = await tab.evaluate(() => (globalThis as any).durability.saved());
      // No unload, no settle: the process disappears as in a crash or power cut.
      await first.kill();

      const again = await launch(profile);
      const check = again.context.pages()[0] ?? (await again.context.newPage());
      await check.goto(origin);
      await check.waitForFunction(() => 'durability' in globalThis);
      const found: string = await check.evaluate((workId) => (globalThis as any).durability.read(workId), id);
      await again.kill();
      const ok = found.startsWith(saved) && found.startsWith(before) && saved.length > before.length;
      if (!ok) failures++;
      console.log(`round ${round + 1}: reported saved ${saved.length} chars, found ${found.length} after the kill: ${ok ? 'ok' : 'LOST TEXT'}`);
    }
  } finally {
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  if (failures > 0) process.exit(1);
}

interface Running {
  readonly context: BrowserContext;
  kill(): Promise<void>;
}

// Chromium is started here rather than by playwright so that it can be killed outright.
async function launch(profile: string): Promise<Running> {
  const child = spawn(chromiumPath, [...args, '--headless', `--user-data-dir=${profile}`, '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0', 'about:blank'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const endpoint = await new Promise<string>((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (match) resolve(match[1]);
    });
    child.once('exit', () => reject(new Error('Chromium exited before it listened: ' + text)));
  });
  const browser = await chromium.connectOverCDP(endpoint);
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  return {
    context: browser.contexts()[0],
    async kill() {
      child.kill('SIGKILL');
      await exited;
      await browser.close().catch(() => undefined);
    },
  };
}

await main();
