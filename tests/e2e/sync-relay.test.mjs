// Devices holding one shared work converge through mirl-server on loopback: three browser pages
// across random edits, dropped connections and relay restarts; and two relay nodes joined
// through Redis, across a Redis outage. Each page keeps its work in its real journal.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromiumArgs, chromiumPath } from './lib/chromium.mjs';
import { freePort, sleep, until } from './lib/desktop.mjs';
import { bundlePage, servePage } from './lib/pages.mjs';
import { ROOT, WEB_SOURCES } from './lib/paths.mjs';
import { startMirlServer, startRedis } from './lib/server.mjs';

const { chromium } = createRequire(join(WEB_SOURCES, 'package.json'))('playwright-core');

/** The seeded generator of the pages, here for the test's own choices. */
function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const below = (random, n) => Math.floor(random() * n);

function channel() {
  const field = () => Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url');
  return { version: 1, room: field(), key: field() };
}

let browser;
let pages;
before(async () => {
  pages = await servePage(await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'sync-page.ts')));
  browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs(), headless: true });
});
after(async () => {
  await browser?.close();
  await pages?.close();
});

/** A device: a page of its own (its own storage) holding the work, connected to `relay`. */
async function device(workId, shared, relay, bootstrap, pollMs = 300) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(pages.origin);
  await page.waitForFunction(() => 'syncPage' in globalThis);
  const whole = await page.evaluate(([id, ch, r, boot, poll]) => globalThis.syncPage.open(id, ch, r, boot, poll), [workId, shared, relay, bootstrap, pollMs]);
  return { page, context, whole };
}

const status = (device) => device.page.evaluate(() => globalThis.syncPage.status());

/** Waits until every device holds the same state, saved; answers it. */
async function converged(devices, ms, what) {
  let last = [];
  await until(
    async () => {
      last = await Promise.all(devices.map(status));
      return last.every((s) => s.saved === 'saved' && s.vector === last[0].vector && s.markdown === last[0].markdown);
    },
    ms,
    `${what} (states ${last.map((s) => s.state).join(', ')})`,
  );
  return last[0];
}

/** Every journal replays to `expected`: nothing saved was lost on any device. */
async function journalsHold(devices, workId, expected) {
  for (const [n, d] of devices.entries()) {
    await d.page.evaluate(() => globalThis.syncPage.settle());
    const stored = await d.page.evaluate((id) => globalThis.syncPage.read(id), workId);
    assert.equal(stored.vector, expected.vector, `device ${n + 1}'s journal lacks saved edits`);
    assert.equal(stored.markdown, expected.markdown);
  }
}

const edit = (d, random, tag) =>
  d.page.evaluate(([s, n, t]) => globalThis.syncPage.edit(s, n, t), [below(random, 1e9), 1 + below(random, 3), tag]);

describe('sync through mirl-server', () => {
  for (const seed of [1, 2, 3]) {
    test(`three pages converge after random edits, disconnections and relay restarts (seed ${seed})`, async () => {
      const random = prng(seed);
      const port = await freePort();
      let relay = await startMirlServer({ web: null, port });
      const workId = crypto.randomUUID();
      const shared = channel();
      const devices = [];
      try {
        for (let n = 0; n < 3; n++) devices.push(await device(workId, shared, relay.relay, devices[0]?.whole ?? null));
        for (let step = 0; step < 60; step++) {
          const roll = random();
          if (roll < 0.08) await devices[below(random, 3)].page.evaluate(() => globalThis.syncPage.drop());
          else if (roll < 0.12) {
            // Now a crash, now the server's own drain.
            await (random() < 0.5 ? relay.kill() : relay.stop());
            await sleep(below(random, 400));
            relay = await startMirlServer({ web: null, port });
          } else await edit(devices[below(random, 3)], random, `s${seed}e${step}`);
          await sleep(below(random, 60));
        }
        const state = await converged(devices, 60_000, 'three pages converged');
        await journalsHold(devices, workId, state);
      } finally {
        await Promise.all(devices.map((d) => d.context.close()));
        await relay.stop();
      }
    });
  }

  test('two relay nodes joined through Redis: a page on each converges, again after Redis returns', async () => {
    const redis = await startRedis();
    const nodes = [await startMirlServer({ web: null, args: ['--redis', redis.url] }), await startMirlServer({ web: null, args: ['--redis', redis.url] })];
    const workId = crypto.randomUUID();
    const shared = channel();
    const random = prng(7);
    const devices = [];
    try {
      devices.push(await device(workId, shared, nodes[0].relay, null));
      devices.push(await device(workId, shared, nodes[1].relay, devices[0].whole));
      for (let step = 0; step < 10; step++) await edit(devices[step % 2], random, `n${step}`);
      await converged(devices, 30_000, 'pages on two nodes converged');

      await redis.kill();
      // Each node keeps serving its own connections meanwhile; the writing goes on on both sides.
      for (let step = 0; step < 10; step++) await edit(devices[step % 2], random, `r${step}`);
      const [a, b] = await Promise.all(devices.map(status));
      assert.notEqual(a.markdown, b.markdown, 'without Redis the nodes should not have exchanged anything');
      await redis.restart();
      const state = await converged(devices, 60_000, 'pages converged again after Redis returned');
      await journalsHold(devices, workId, state);
    } finally {
      await Promise.all(devices.map((d) => d.context.close()));
      for (const node of nodes) await node.stop();
      await redis.stop();
    }
  });
});
