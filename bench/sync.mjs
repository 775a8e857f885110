// A 10 MB work difference between two browser pages through mirl-server, beside the same bytes
// sent over a plain WebSocket forwarder (Node ws) on this machine. Prints figures only.
import { join } from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { ROOT } from '../tests/e2e/lib/paths.mjs';
import { startMirlServer } from '../tests/e2e/lib/server.mjs';
import { plainForwarder } from './lib/plain-forwarder.mjs';

const CHARACTERS = 5_000_000; // "é" is two bytes in UTF-8: a difference of about 10 MB
const BYTES = 10 * 1024 * 1024;
const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 2);

function channel() {
  const field = () => Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url');
  return { version: 1, room: field(), key: field() };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const pages = await servePage(await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'sync-page.ts')));
const relay = await startMirlServer({ web: null });
const forwarder = await plainForwarder();
const browser = await launchBrowser();
const open = async () => {
  const page = await (await browser.newContext()).newPage();
  await page.goto(pages.origin);
  await page.waitForFunction(() => 'syncPage' in globalThis);
  return page;
};
const sync = [];
const raw = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const [a, b] = [await open(), await open()];
    const shared = channel();
    const whole = await a.evaluate(([ch, r]) => globalThis.syncPage.open(crypto.randomUUID(), ch, r, null, 15_000), [shared, relay.relay]);
    await b.evaluate(([ch, r, w]) => globalThis.syncPage.open(crypto.randomUUID(), ch, r, w, 15_000), [shared, relay.relay, whole]);
    await b.waitForFunction(() => globalThis.syncPage.status().state === 'converged', undefined, { timeout: 30_000 });
    const arrival = b.evaluate((n) => globalThis.syncPage.whenText(n), CHARACTERS);
    const started = await a.evaluate((n) => globalThis.syncPage.insertText(n), CHARACTERS);
    sync.push(((await arrival) - started) / 1000);
    await Promise.all([a.context().close(), b.context().close()]);

    const [sender, receiver] = [await open(), await open()];
    await receiver.evaluate(([r, n]) => globalThis.syncPage.rawReceive(r, n), [forwarder.address, BYTES]);
    const sent = await sender.evaluate(([r, n]) => globalThis.syncPage.rawSend(r, n), [forwarder.address, BYTES]);
    raw.push(((await receiver.evaluate(() => globalThis.syncPage.rawDone())) - sent) / 1000);
    await Promise.all([sender.context().close(), receiver.context().close()]);
  }
} finally {
  await browser.close();
  await relay.stop();
  forwarder.close();
  await pages.close();
}
const mb = (CHARACTERS * 2) / 1e6;
console.log(`10 MB work difference between two Chromium pages, median of ${RUNS}:`);
console.log(`| sync session through mirl-server (sealed, in 128 KiB parts, within 3 MiB per 10 s) | ${median(sync).toFixed(1)} s | ${(mb / median(sync)).toFixed(2)} MB/s |`);
console.log(`| same bytes over a plain WebSocket forwarder (Node ws), 128 KiB frames | ${median(raw).toFixed(2)} s | ${(BYTES / 1e6 / median(raw)).toFixed(0)} MB/s |`);
