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

describe('sync state labels in the browser edition', () => {
  const { WebSocket } = createRequire(join(WEB_SOURCES, 'package.json'))('ws');
  const encoder = new TextEncoder();
  const keyOf = (shared) => crypto.subtle.importKey('raw', Buffer.from(shared.key, 'base64url'), 'AES-GCM', false, ['encrypt', 'decrypt']);
  const aad = (shared) => encoder.encode('MIRL/sync/v2/' + shared.room);
  async function seal(shared, message) {
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: aad(shared) }, await keyOf(shared), encoder.encode(JSON.stringify(message))));
    return Buffer.concat([Buffer.from([2]), iv, sealed]);
  }
  async function open(shared, frame) {
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: frame.subarray(1, 13), additionalData: aad(shared) }, await keyOf(shared), frame.subarray(13));
    return JSON.parse(new TextDecoder().decode(plain));
  }

  test('catching up and failed, in French, English and dark', async () => {
    const server = await startMirlServer({});
    const share = await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'share-page.ts'));
    const shared = channel();
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const peer = new WebSocket(`${server.relay}/${shared.room}`);
    const hellos = [];
    peer.on('message', async (data) => {
      const message = await open(shared, data).catch(() => null);
      if (message?.type === 'hello') hellos.push(message);
    });
    const syncLabel = () => page.evaluate(() => document.querySelector('.save-state .sync-state')?.className ?? '');
    try {
      await new Promise((resolve) => peer.once('open', resolve));
      await page.goto(server.url + '/');
      await page.waitForSelector('.atelier .cm-content');
      await page.evaluate(share);
      await page.evaluate((ch) => globalThis.mirlShare.share(ch), shared);
      for (const [language, theme] of [['fr', 'light'], ['en', 'light'], ['en', 'dark']]) {
        await page.evaluate(([l, t]) => {
          const prefs = JSON.parse(localStorage.getItem('mirl.preferences.v1') ?? '{}');
          localStorage.setItem('mirl.preferences.v1', JSON.stringify({ ...prefs, language: l, theme: t }));
        }, [language, theme]);
        hellos.length = 0;
        await page.reload();
        await page.waitForSelector('.atelier .cm-content');
        await until(() => hellos.length > 0, 15000, 'the page’s announcement');
        const target = hellos[0].sender;
        // The first of two parts addressed to the page: it waits for the second, catching up.
        const part = { type: 'update-part', sender: crypto.randomUUID(), target, request: crypto.randomUUID(), transfer: crypto.randomUUID(), index: 0, size: 131_073, update: Buffer.alloc(131_072).toString('base64url') };
        peer.send(await seal(shared, part));
        await until(async () => (await syncLabel()).includes('catching-up'), 10000, 'catching up');
        await page.click('.save-state .sync-state');
        await page.waitForSelector('.sync-state-label.catching-up');
        await page.screenshot({ path: join(ROOT, 'build', 'screenshots', `sync-panel-catching-up-${language}-${theme}.png`) });
        // A frame that does not open puts the exchange in "failed"; the text stays.
        peer.send(Buffer.concat([Buffer.from([2]), Buffer.from(crypto.getRandomValues(new Uint8Array(40)))]));
        await until(async () => (await syncLabel()).includes('failed'), 10000, 'failed');
        await page.waitForSelector('.sync-state-label.failed');
        await page.screenshot({ path: join(ROOT, 'build', 'screenshots', `sync-panel-failed-${language}-${theme}.png`) });
      }
    } finally {
      peer.close();
      await context.close();
      await server.stop();
    }
  });
});
