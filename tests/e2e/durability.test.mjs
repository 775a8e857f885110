// Durability as a user meets it: type continuously, kill the browser without warning, start it
// again on the same profile and find every text reported "saved".
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { chromiumArgs, chromiumPath } from './lib/chromium.mjs';
import { tempFolder } from './lib/files.mjs';
import { bundlePage, servePage } from './lib/pages.mjs';
import { ROOT, WEB_SOURCES } from './lib/paths.mjs';

const { chromium } = createRequire(join(WEB_SOURCES, 'package.json'))('playwright-core');
const ROUNDS = 3;

// Chromium is started here rather than by playwright so that it can be killed outright.
async function launch(profile, ready = 'durability') {
  const args = [...chromiumArgs(), '--headless', `--user-data-dir=${profile}`, '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0', 'about:blank'];
  const child = spawn(chromiumPath(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const exited = new Promise((resolve) => child.once('exit', () => resolve()));
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (chunk) => {
      text += chunk.toString();
      const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (match) resolve(match[1]);
    });
    child.once('exit', () => reject(new Error('Chromium exited before it listened: ' + text)));
  });
  const browser = await chromium.connectOverCDP(endpoint);
  return {
    async page(origin) {
      const context = browser.contexts()[0];
      const tab = context.pages()[0] ?? (await context.newPage());
      await tab.goto(origin);
      await tab.waitForFunction((name) => name in globalThis, ready);
      return tab;
    },
    async kill() {
      child.kill('SIGKILL');
      await exited;
      await browser.close().catch(() => undefined);
    },
  };
}

test('text reported saved survives a killed browser', { timeout: 240_000 }, async () => {
  const server = await servePage(await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'durability-page.ts')));
  const profile = tempFolder('durability');
  const id = crypto.randomUUID();
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const first = await launch(profile.path);
      let saved;
      let before;
      try {
        const tab = await first.page(server.origin);
        before = await tab.evaluate((workId) => globalThis.durability.read(workId).catch(() => ''), id);
        await tab.evaluate((workId) => globalThis.durability.start(workId), id);
        await tab.waitForTimeout(1000 + 500 * round);
        // On a loaded machine the first save can come later than the typing window.
        await tab.waitForFunction((length) => globalThis.durability.saved().length > length, before.length, { timeout: 30_000 });
        saved = await tab.evaluate(() => globalThis.durability.saved());
      } finally {
        // No unload, no settle: the process disappears as in a crash or power cut.
        await first.kill();
      }
      const again = await launch(profile.path);
      let found;
      try {
        found = await (await again.page(server.origin)).evaluate((workId) => globalThis.durability.read(workId), id);
      } finally {
        await again.kill();
      }
      assert.ok(saved.length > before.length, `round ${round + 1}: typing was saved`);
      assert.ok(found.startsWith(before) && found.startsWith(saved), `round ${round + 1}: reported saved ${saved.length} characters, found ${found.length}`);
    }
  } finally {
    await server.close();
    profile.remove();
  }
});

test('a kept merged state written when the browser is killed is valid or ignored, and nothing is lost', { timeout: 240_000 }, async () => {
  const server = await servePage(await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'merged-state-page.ts')));
  const profile = tempFolder('merged-state');
  const id = crypto.randomUUID();
  const outcomes = [];
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const first = await launch(profile.path, 'mergedState');
      let saved;
      try {
        const tab = await first.page(server.origin);
        void tab.evaluate((workId) => globalThis.mergedState.start(workId), id).catch(() => undefined);
        await tab.waitForFunction((k) => globalThis.mergedState.kept() > k, 1, { timeout: 60_000 });
        // Somewhere in the middle of the next write, differently each round.
        await tab.waitForTimeout(37 * (round + 1));
        saved = await tab.evaluate(() => globalThis.mergedState.saved());
      } finally {
        await first.kill();
      }
      const again = await launch(profile.path, 'mergedState');
      let found;
      let opened;
      try {
        const tab = await again.page(server.origin);
        found = await tab.evaluate((workId) => globalThis.mergedState.read(workId), id);
        opened = await tab.evaluate((workId) => globalThis.mergedState.open(workId), id);
      } finally {
        await again.kill();
      }
      assert.ok(saved.length > 0, `round ${round + 1}: typing was saved`);
      assert.ok(found.text.startsWith(saved), `round ${round + 1}: reported saved ${saved.length} characters, found ${found.text.length}`);
      assert.notEqual(found.merged, 'differs', `round ${round + 1}: the kept merged state is the journal's`);
      assert.equal(opened, found.text, `round ${round + 1}: the work opens as its journal reads`);
      outcomes.push(found.merged);
    }
  } finally {
    await server.close();
    profile.remove();
  }
  // Ignored is acceptable; at least once a state written before the kill must have been usable.
  assert.ok(outcomes.includes('valid'), `outcomes: ${outcomes.join(', ')}`);
});
