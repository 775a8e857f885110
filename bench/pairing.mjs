// Joining a shared work of 1 MB, 10 MB and the largest size a transfer allows, between two fresh
// browser profiles of the browser edition through mirl-server on loopback: from entering the
// invitation in the join panel to the work open and editable. Beside it, in the same run, the same
// number of bytes sent raw between two pages in 128 KiB frames, through a room of the same relay and
// through a plain forwarder with no limits. Prints figures.
import { join } from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { ROOT } from '../tests/e2e/lib/paths.mjs';
import { startMirlServer } from '../tests/e2e/lib/server.mjs';
import { plainForwarder } from './lib/plain-forwarder.mjs';
import { median } from './lib/stats.mjs';

// The largest whole update a device may send or reassemble, less room for the work's structure.
const LARGEST = 33_554_432 - 65_536;
const SIZES = [
  ['1 MB', 1_000_000],
  ['10 MB', 10_000_000],
  ['largest (32 MiB)', LARGEST],
];
const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 1);
const WAIT = { timeout: 600_000 };

const grow = await bundlePage(join(ROOT, 'bench', 'pages', 'grow-page.ts'));
const rawPages = await servePage(await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'sync-page.ts')));
const server = await startMirlServer();
const forwarder = await plainForwarder();
const browser = await launchBrowser();

async function profile(url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(() => {
    if (!localStorage.getItem('mirl.preferences.v1')) localStorage.setItem('mirl.preferences.v1', JSON.stringify({ language: 'fr', theme: 'light' }));
  });
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

/** Seconds from entering the invitation of a `bytes` work to it open and editable on a fresh profile; and the state's size. */
async function joinOnce(title, bytes) {
  const a = await profile(server.url + '/');
  const b = await profile(server.url + '/');
  try {
    await a.waitForSelector('.atelier .cm-content', WAIT);
    await a.evaluate(grow);
    const size = await a.evaluate(([t, n]) => globalThis.mirlGrow.grow(t, n), [title, bytes]);
    await a.reload();
    await a.waitForFunction((t) => document.querySelector('.top-chrome .work-title')?.textContent === t, title, WAIT);
    await a.click('.rail-work');
    await a.click('[role=tab][data-tab="collaboration"]');
    await a.click('#work-panel .open-sync');
    await a.click('#work-panel .invite-create');
    await a.waitForSelector('.invitation textarea', WAIT);
    const invitation = await a.inputValue('.invitation textarea');

    await b.waitForSelector('.atelier .cm-content', WAIT);
    await b.click('.rail-library');
    await b.click('#work-panel .open-join');
    await b.fill('.join-code textarea', invitation);
    const started = Date.now();
    await b.click('.join-submit');
    await b.waitForFunction(
      (t) => document.querySelector('.top-chrome .work-title')?.textContent === t && document.querySelector('.atelier .cm-content')?.getAttribute('contenteditable') === 'true',
      title,
      WAIT,
    );
    return { seconds: (Date.now() - started) / 1000, size };
  } finally {
    await Promise.all([a.context().close(), b.context().close()]);
  }
}

/** Seconds to send `bytes` raw between two pages through `relay`'s room (a random one on mirl-server by default). */
async function rawOnce(bytes, relay = `${server.relay}/${Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url')}`) {
  const [sender, receiver] = [await profile(rawPages.origin), await profile(rawPages.origin)];
  try {
    await Promise.all([sender, receiver].map((p) => p.waitForFunction(() => 'syncPage' in globalThis)));
    const address = relay;
    await receiver.evaluate(([r, n]) => globalThis.syncPage.rawReceive(r, n), [address, bytes]);
    const sent = await sender.evaluate(([r, n]) => globalThis.syncPage.rawSend(r, n), [address, bytes]);
    return ((await receiver.evaluate(() => globalThis.syncPage.rawDone())) - sent) / 1000;
  } finally {
    await Promise.all([sender.context().close(), receiver.context().close()]);
  }
}

const rows = [];
try {
  for (const [label, bytes] of SIZES) {
    const joins = [];
    const raws = [];
    const plains = [];
    let size = 0;
    for (let run = 0; run < RUNS; run++) {
      const joined = await joinOnce(`Banc ${label} ${run + 1}`, bytes);
      joins.push(joined.seconds);
      size = joined.size;
      raws.push(await rawOnce(size));
      plains.push(await rawOnce(size, forwarder.address));
    }
    rows.push({ label, size, join: median(joins), raw: median(raws), plain: median(plains) });
  }
} finally {
  await browser.close();
  await server.stop();
  await rawPages.close();
  forwarder.close();
}
console.log(`Joining a shared work between two Chromium profiles through mirl-server on loopback, median of ${RUNS}:`);
console.log('| work | whole state | join: invitation entered → work open and editable | same bytes raw through the relay | same bytes over a plain forwarder (Node ws) |');
console.log('|---|---|---|---|---|');
for (const r of rows) console.log(`| ${r.label} | ${(r.size / 1e6).toFixed(2)} MB | ${r.join.toFixed(1)} s | ${r.raw.toFixed(2)} s | ${r.plain.toFixed(2)} s |`);
