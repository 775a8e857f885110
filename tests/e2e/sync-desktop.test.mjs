// The desktop app and a browser-edition page converge on one work through mirl-server over TLS.
// The desktop test build carries a relay binding on loopback (rewritten in a copy of the
// executable, as a packaging step would) and trusts the test's own self-signed certificate.
// Screenshots of the sync state labels the run goes through, in French, English and dark.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launchBrowser, screenshot } from './lib/browser.mjs';
import { freePort, startDesktop, startSession, until } from './lib/desktop.mjs';
import { tempFolder } from './lib/files.mjs';
import { selfSignedCertificate, withRelayBinding } from './lib/relay-binding.mjs';
import { invitationChannel } from './lib/room-tap.mjs';
import { startMirlServer } from './lib/server.mjs';

const label = {
  fr: { waiting: 'En attente d’un autre appareil', converged: 'À jour avec un appareil', disconnected: 'Connexion interrompue · vous pouvez continuer à écrire' },
  en: { waiting: 'Waiting for another device', converged: 'Up to date with a device', disconnected: 'Disconnected · you can keep writing' },
};

test('the desktop app and a browser page converge on one work through mirl-server over TLS', async () => {
  const folder = tempFolder('sync-desktop');
  const { cert, key } = selfSignedCertificate(folder.path);
  const port = await freePort();
  let server = await startMirlServer({ port, args: ['--tls-cert', cert, '--tls-key', key] });
  const origin = `https://127.0.0.1:${port}`;
  const binary = withRelayBinding(folder.path, `wss://127.0.0.1:${port}/relay`);
  const desktop = await startDesktop();
  const browser = await launchBrowser();
  let session;
  try {
    const ready = '!!document.querySelector(".atelier .cm-content")';
    session = await startSession(desktop, { MIRL_TEST_RELAY_CERT: cert }, { ready, binary });
    // The desktop shares its work through its sync panel; the page joins with the code.
    for (const css of ['.rail-work', '[role=tab][data-tab="collaboration"]', '#work-panel .open-sync', '#work-panel .invite-create']) await session.click(css);
    await until(() => session.execute('return !!document.querySelector(".invitation textarea")'), 20000, 'the desktop’s invitation');
    const invitation = await session.execute('return document.querySelector(".invitation textarea").value');

    const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1280, height: 800 }, locale: 'fr-FR' });
    const page = await context.newPage();
    await page.goto(origin + '/');
    await page.waitForSelector('.atelier .cm-content');
    await page.click('.rail-library');
    await page.click('#work-panel .open-join');
    await page.fill('.join-code textarea', invitation);
    await page.click('.join-submit');
    await page.waitForSelector('.save-state .sync-state', { timeout: 30000 });
    await session.click('.cm-content');
    const desktopState = () => session.execute('return document.querySelector(".save-state .sync-state")?.textContent ?? null');
    const browserState = () => page.evaluate(() => document.querySelector('.save-state .sync-state')?.textContent ?? null);
    await until(async () => (await desktopState()) === label.fr.converged && (await browserState()) === label.fr.converged, 30000, 'both up to date');
    await screenshot(page, 'sync-browser-converged-fr');
    await session.screenshot('sync-desktop-converged-fr');

    // Both write; each sees the other's sentence.
    await session.click('.cm-content');
    await session.type('.cm-content', 'Le bureau écrit. ');
    await page.click('.cm-content');
    await page.keyboard.press('End');
    await page.keyboard.type(' La page répond.');
    const hasBoth = (text) => text.includes('Le bureau écrit.') && text.includes('La page répond.');
    await until(async () => hasBoth(await session.execute('return document.querySelector(".cm-content").innerText')), 30000, 'the page’s text on the desktop');
    await until(async () => hasBoth(await page.evaluate(() => document.querySelector('.cm-content').innerText)), 30000, 'the desktop’s text in the page');
    await until(async () => (await desktopState()) === label.fr.converged && (await browserState()) === label.fr.converged, 40000, 'both up to date again');

    // Presence across the two editions: each sees the other's name, and the page the desktop's cursor.
    for (const css of ['.rail-work', '[role=tab][data-tab="collaboration"]']) await session.click(css);
    await session.type('.presence-name input', 'Bureau');
    await session.click('.presence-share');
    await session.click('.cm-content');
    await page.click('.rail-work');
    await page.click('[role=tab][data-tab="collaboration"]');
    await page.fill('.presence-name input', 'Page');
    await page.click('.presence-share');
    await page.click('.cm-content');
    const desktopNames = () => session.execute('return [...document.querySelectorAll(".presence-person")].map((e) => e.textContent)');
    await until(async () => (await desktopNames()).includes('Page'), 15000, 'the page’s name on the desktop');
    await until(async () => (await page.locator('.presence-person').allTextContents()).includes('Bureau'), 15000, 'the desktop’s name in the page');
    await until(async () => (await page.locator('.cm-ySelectionCaret').count()) >= 1, 15000, 'the desktop’s cursor in the page');
    await screenshot(page, 'pairing-cursors-fr');
    await session.screenshot('pairing-desktop-presence-fr');
    await page.click('.presence-stop');
    await until(async () => !(await desktopNames()).includes('Page'), 5000, 'the page’s name gone from the desktop');

    // The sync panel, in French, then English and dark.
    await page.click('.save-state .sync-state');
    await page.waitForSelector('.sync-state-label');
    await screenshot(page, 'sync-panel-converged-fr');

    // The relay goes away: both keep writing, disconnected; it returns and they converge again.
    const { key: secret } = invitationChannel(invitation);
    for (const [who, log] of [['the relay', server.log()], ['the desktop app', session.log()]]) assert.ok(!log.includes(secret), `${who} logged the invitation’s key`);
    await server.kill();
    await until(async () => (await browserState()) === label.fr.disconnected, 15000, 'disconnected');
    await screenshot(page, 'sync-panel-disconnected-fr');
    await page.click('.cm-content');
    await page.keyboard.type(' Hors ligne.');
    server = await startMirlServer({ port, args: ['--tls-cert', cert, '--tls-key', key] });
    await until(async () => (await session.execute('return document.querySelector(".cm-content").innerText')).includes('Hors ligne.'), 30000, 'the offline text on the desktop');

    // A page alone in the room waits for another device.
    await session.stop();
    session = null;
    await page.evaluate(() => {
      const prefs = JSON.parse(localStorage.getItem('mirl.preferences.v1') ?? '{}');
      localStorage.setItem('mirl.preferences.v1', JSON.stringify({ ...prefs, language: 'en', theme: 'dark' }));
    });
    await page.reload();
    await page.waitForSelector('.atelier .cm-content');
    await until(async () => (await browserState()) === label.en.waiting, 15000, 'waiting');
    await screenshot(page, 'sync-browser-waiting-en-dark');
    await page.click('.save-state .sync-state');
    await page.waitForSelector('.sync-state-label');
    await screenshot(page, 'sync-panel-waiting-en-dark');
    await context.close();
  } finally {
    await session?.stop();
    await browser.close();
    await desktop.stop();
    await server.stop();
    folder.remove();
  }
});
