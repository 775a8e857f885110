// Browser edition served by mirl-server: time from a first visit to a complete offline copy and
// the bytes it keeps; a reload with the server stopped (answered by the worker) beside reloads
// with the server up, with the worker and without one. Then the size of the packages.
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, WEB } from '../tests/e2e/lib/browser.mjs';
import { tempFolder } from '../tests/e2e/lib/files.mjs';
import { BUILD, ROOT } from '../tests/e2e/lib/paths.mjs';
import { startMirlServer } from '../tests/e2e/lib/server.mjs';
import { median, ms, percentile } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 7);
const release = JSON.parse(execFileSync('cat', [join(WEB, 'release.json')], { encoding: 'utf8' }));
const cacheName = `mirl-shell-v1-${release.id}`;
const drawn = () => !!document.querySelector('.atelier .cm-content');

const browser = await launchBrowser();
const firstVisit = [];
const offlineReload = [];
const workerReload = [];
const onlineReload = [];
let cachedBytes = 0;
try {
  for (let run = 0; run < RUNS; run++) {
    let server = await startMirlServer({ web: WEB });
    const port = server.port;
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'fr-FR', serviceWorkers: 'allow' });
    const page = await context.newPage();
    const start = performance.now();
    await page.goto(server.url + '/');
    // Ready offline: a worker controls the page and its cache holds every listed file.
    await page.evaluate(async ([name, count]) => {
      for (;;) {
        if (navigator.serviceWorker.controller && (await caches.has(name)) && (await (await caches.open(name)).keys()).length === count) return;
        await new Promise((r) => setTimeout(r, 20));
      }
    }, [cacheName, release.assets.length]);
    firstVisit.push(performance.now() - start);
    cachedBytes = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      let total = 0;
      for (const request of await cache.keys()) total += (await (await cache.match(request)).arrayBuffer()).byteLength;
      return total;
    }, cacheName);
    await page.waitForFunction(drawn, null, { timeout: 30000 });
    const tw = performance.now();
    await page.reload();
    await page.waitForFunction(drawn, null, { polling: 'raf', timeout: 30000 });
    workerReload.push(performance.now() - tw);
    await server.stop();
    const t0 = performance.now();
    await page.reload();
    await page.waitForFunction(drawn, null, { polling: 'raf', timeout: 30000 });
    offlineReload.push(performance.now() - t0);
    await context.close();

    server = await startMirlServer({ web: WEB, port });
    const plain = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'fr-FR', serviceWorkers: 'block' });
    const online = await plain.newPage();
    await online.goto(server.url + '/');
    await online.waitForFunction(drawn, null, { timeout: 30000 });
    const t1 = performance.now();
    await online.reload();
    await online.waitForFunction(drawn, null, { polling: 'raf', timeout: 30000 });
    onlineReload.push(performance.now() - t1);
    await plain.close();
    await server.stop();
  }
} finally {
  await browser.close();
}

const row = (name, samples) => `| ${name} | ${ms(median(samples), 0)} | ${ms(percentile(samples, 95), 0)} |`;
console.log(`Browser edition, headless Chromium, ${RUNS} fresh profiles, mirl-server on loopback`);
console.log('| measure | p50 | p95 |');
console.log('|---|---|---|');
console.log(row('first visit → ready offline (every file verified and kept)', firstVisit));
console.log(row('reload, server stopped (offline worker) → workspace drawn', offlineReload));
console.log(row('reload, server up, offline worker in control → workspace drawn', workerReload));
console.log(row('reload from the network, no worker → workspace drawn', onlineReload));
console.log(`bytes kept in the shell cache: ${cachedBytes} (${release.assets.length} files)`);

const out = tempFolder('bench-packages');
try {
  const debs = execFileSync('bash', [join(ROOT, 'packaging', 'build-deb.sh'), BUILD, out.path], { encoding: 'utf8' }).trim().split('\n');
  console.log('| package | file size | installed size |');
  console.log('|---|---|---|');
  for (const deb of debs) {
    const installed = execFileSync('dpkg-deb', ['--field', deb, 'Installed-Size'], { encoding: 'utf8' }).trim();
    console.log(`| ${deb.split('/').pop()} | ${(statSync(deb).size / 1024).toFixed(0)} KiB | ${installed} KiB |`);
  }
} finally {
  out.remove();
}
