// The browser edition without a network: the first visit keeps a verified copy of the release,
// the workshop opens and saves with the server stopped, a new release is found, offered and
// taken at the next opening, and a release whose file does not match its digest is refused.
// Served by the real mirl-server, with the headers it gives the worker and the page.
import assert from 'node:assert/strict';
import { cpSync, rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, screenshot, WEB } from './lib/browser.mjs';
import { tempFolder } from './lib/files.mjs';
import { corruptFile, nextRelease, releaseOf } from './lib/releases.mjs';
import { startMirlServer } from './lib/server.mjs';

const SAVED = () => document.querySelector('.save-state')?.classList.contains('saved');

describe('browser edition offline and updating', () => {
  let browser;
  let server;
  let port;
  let context;
  let page;
  const folders = tempFolder('offline-releases');
  const releaseA = releaseOf(WEB);

  /** Serves `root` on the same origin as before (the worker and the data belong to it). */
  const serve = async (root) => {
    await stopServer();
    server = await startMirlServer({ web: root, port });
    port = server.port;
  };
  const stopServer = async () => {
    if (server) assert.equal(await server.stop(), 0, server.log());
    server = null;
  };
  const url = () => `http://127.0.0.1:${port}/`;

  const cacheNames = () => page.evaluate(() => caches.keys());
  const notices = () => page.evaluate(() => fetch('/THIRD_PARTY_NOTICES.txt').then((r) => r.text()));
  const openAbout = async () => {
    if (!(await page.locator('.about-panel').isVisible())) {
      await page.click('.rail-settings');
      await page.click('.panel-tabs [role=tab]:has-text("Mirl")');
    }
    await page.waitForSelector('.about-panel');
  };
  const typeAndSave = async (text) => {
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(text);
    await page.waitForFunction((t) => document.querySelector('.cm-content')?.innerText.includes(t), text);
    await page.waitForFunction(SAVED, null, { timeout: 10000 });
  };
  /** Asks the browser for the new worker, as the runtime's own check does, and waits for its fate. */
  const lookForUpdate = () =>
    page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration('/');
      await registration.update().catch(() => undefined);
      const worker = registration.installing;
      if (!worker) return registration.waiting ? 'installed' : 'none';
      if (worker.state === 'installed' || worker.state === 'redundant') return worker.state;
      return new Promise((resolve) =>
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed' || worker.state === 'redundant') resolve(worker.state);
        }),
      );
    });

  before(async () => {
    browser = await launchBrowser();
    await serve(WEB);
    context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'fr-FR', serviceWorkers: 'allow' });
    page = await context.newPage();
  });
  after(async () => {
    await context?.close().catch(() => undefined);
    await browser?.close().catch(() => undefined);
    await stopServer();
    folders.remove();
  });

  test('the first visit keeps every file of the release, verified, and says the workshop opens offline', async () => {
    await page.goto(url());
    await page.waitForSelector('.atelier', { timeout: 20000 });
    await openAbout();
    await page.waitForSelector('.about-offline[data-offline="ready"]', { timeout: 20000 });
    assert.deepEqual(await cacheNames(), [`mirl-shell-v1-${releaseA.id}`]);
    const kept = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
    }, `mirl-shell-v1-${releaseA.id}`);
    assert.deepEqual(kept, releaseA.assets.map((a) => a.path).sort());
    assert.match(await page.locator('.about-panel').innerText(), /Les mises à jour se préparent automatiquement/);
    await screenshot(page, 'browser-about-ready-fr');
    await typeAndSave('Le train entra dans le tunnel.');
  });

  test('with the server stopped a reload opens the workshop, and writing works and is saved', async () => {
    await stopServer();
    await page.reload();
    await page.waitForSelector('.cm-content', { timeout: 20000 });
    assert.match(await page.locator('.cm-content').innerText(), /Le train entra dans le tunnel\./);
    await typeAndSave(' Personne ne parlait.');
    // "/" is the page; with a query the request is not the shell's and goes to the (absent) network.
    assert.equal(await page.evaluate(() => fetch('/').then((r) => r.status)), 200);
    assert.equal(await page.evaluate(() => fetch('/index.html?x=1').then(() => 'answered', () => 'network')), 'network');
    await page.reload();
    await page.waitForSelector('.cm-content', { timeout: 20000 });
    assert.match(await page.locator('.cm-content').innerText(), /Le train entra dans le tunnel\. Personne ne parlait\./);
    await screenshot(page, 'browser-offline-writing-fr');
  });

  test('a new release is found, offered, and taken at the next opening with the text intact', async () => {
    const releaseB = nextRelease(WEB, `${folders.path}/b`, 'Release B');
    await serve(`${folders.path}/b`);
    assert.equal(await lookForUpdate(), 'installed');
    await openAbout();
    await page.waitForSelector('.about-update', { timeout: 10000 });
    assert.match(await page.locator('.about-update').innerText(), /Une mise à jour est prête\./);
    await screenshot(page, 'browser-about-update-fr');
    // Still the old release until the next opening.
    assert.doesNotMatch(await notices(), /Release B/);
    await page.reload();
    await page.waitForSelector('.cm-content', { timeout: 20000 });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    assert.match(await notices(), /Release B/);
    assert.deepEqual(await cacheNames(), [`mirl-shell-v1-${releaseB.id}`]);
    assert.match(await page.locator('.cm-content').innerText(), /Le train entra dans le tunnel\. Personne ne parlait\./);
  });

  test('a release whose file does not match its digest is refused, and the current one keeps working offline', async () => {
    const releaseB = releaseOf(`${folders.path}/b`);
    const releaseC = nextRelease(`${folders.path}/b`, `${folders.path}/c`, 'Release C');
    const chunk = releaseC.assets.find((a) => a.path.endsWith('.js')).path;
    corruptFile(`${folders.path}/c`, chunk);
    await serve(`${folders.path}/c`);
    assert.equal(await lookForUpdate(), 'redundant');
    assert.deepEqual(await cacheNames(), [`mirl-shell-v1-${releaseB.id}`], 'no cache is left for the refused release');
    await openAbout();
    assert.equal(await page.locator('.about-update').count(), 0);
    await stopServer();
    await page.reload();
    await page.waitForSelector('.cm-content', { timeout: 20000 });
    assert.match(await notices(), /Release B/);
    await typeAndSave(' Puis la lumière revint.');
  });

  test('from the about panel, "Mettre à jour et rouvrir" saves, takes the new release and reopens the work', async () => {
    const releaseD = nextRelease(`${folders.path}/b`, `${folders.path}/d`, 'Release D');
    await serve(`${folders.path}/d`);
    assert.equal(await lookForUpdate(), 'installed');
    await openAbout();
    await page.waitForSelector('.about-update button:not([disabled])', { timeout: 10000 });
    await Promise.all([page.waitForEvent('load', { timeout: 20000 }), page.click('.about-update button')]);
    await page.waitForSelector('.cm-content', { timeout: 20000 });
    assert.match(await notices(), /Release D/);
    assert.deepEqual(await cacheNames(), [`mirl-shell-v1-${releaseD.id}`]);
    assert.match(await page.locator('.cm-content').innerText(), /Personne ne parlait\. Puis la lumière revint\./);
  });

  test('the about panel in English and dark, and where the browser cannot keep the workshop', async () => {
    await page.evaluate(() => {
      localStorage.setItem('mirl.preferences.v1', JSON.stringify({ ...JSON.parse(localStorage.getItem('mirl.preferences.v1') ?? '{}'), language: 'en', theme: 'dark' }));
    });
    await page.reload();
    await page.waitForSelector('.atelier');
    await page.click('.rail-settings');
    await page.click('.panel-tabs [role=tab]:has-text("Mirl")');
    await page.waitForSelector('.about-offline[data-offline="ready"]', { timeout: 20000 });
    assert.match(await page.locator('.about-panel').innerText(), /Updates prepare automatically and apply the next time you open Mirl\./);
    await screenshot(page, 'browser-about-ready-en-dark');

    // A server whose worker script is missing answers the page in its place: registration fails.
    cpSync(WEB, `${folders.path}/e`, { recursive: true });
    rmSync(`${folders.path}/e/sw.js`);
    const plain = await startMirlServer({ web: `${folders.path}/e` });
    const other = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'fr-FR' });
    try {
      const tab = await other.newPage();
      await tab.goto(plain.url + '/');
      await tab.waitForSelector('.atelier', { timeout: 20000 });
      await tab.click('.rail-settings');
      await tab.click('.panel-tabs [role=tab]:has-text("Mirl")');
      await tab.waitForSelector('.about-offline[data-offline="unavailable"]', { timeout: 10000 });
      assert.match(await tab.locator('.about-offline').innerText(), /L’accès hors ligne n’est pas disponible/);
      await screenshot(tab, 'browser-about-unavailable-fr');
    } finally {
      await other.close();
      await plain.stop();
    }
  });
});
