// The assistant panel in the browser edition, through mirl-server's assistance
// route and the real assistance program, signed in against the provider
// stand-in: the browser's visit to the provider's authorization page is played
// by the stand-in on loopback.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startProvider } from '../stand-ins/provider.mjs';
import { KEPT_FIRST_AND_THIRD, proposalReply, SCENE } from './lib/assistance.mjs';
import { BUILD, launchBrowser, openPage, screenshot } from './lib/browser.mjs';
import { startMirlServer } from './lib/server.mjs';

describe('the assistant panel in the browser edition', () => {
  let provider, server, browser, page, context, data, errors;

  before(async () => {
    provider = await startProvider({ reply: proposalReply });
    data = mkdtempSync(join(tmpdir(), 'mirl-assistance-server-'));
    server = await startMirlServer({ args: ['--assistance', BUILD, '--assistance-data', data], env: provider.env });
    browser = await launchBrowser();
    ({ page, context, errors } = await openPage(browser, `${server.url}/`));
    // The provider's page approves at once, as an author signing in would.
    await context.route('https://auth.openai.com/**', (route) => {
      const asked = new URL(route.request().url());
      return route.fulfill({ status: 302, headers: { location: `${provider.base}${asked.pathname}${asked.search}` } });
    });
    await page.waitForSelector('.atelier .cm-content');
  });
  after(async () => {
    await browser?.close().catch(() => undefined);
    await server?.stop();
    await provider?.close();
    if (data) rmSync(data, { recursive: true, force: true });
  });

  const panel = () => page.locator('.assistance-panel');
  const click = (css, text) => page.locator(css, { hasText: text }).first().click();
  const tick = (text) => page.locator('.assistance-panel label', { hasText: text }).first().click();
  const text = () => panel().textContent();
  const sceneText = () => page.evaluate(() => [...document.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\n'));
  const openAssistant = async (tab = 'Assistant') => {
    if (await panel().count()) return;
    await page.click('.rail-settings');
    await click('.panel-tabs [role=tab]', tab);
    await panel().waitFor();
  };
  const shot = async (name, css = '.assistance-request .panel-section-title') => {
    await page.evaluate((css) => {
      const p = document.getElementById('work-panel');
      const h = document.querySelector(css);
      if (p && h) p.scrollTop += h.getBoundingClientRect().top - p.getBoundingClientRect().top - 8;
    }, css);
    await screenshot(page, name);
  };

  test('signs in through the provider and back to the panel', async () => {
    await page.click('.cm-content');
    await page.keyboard.insertText(SCENE);
    await page.waitForSelector('.save-state.saved');
    await openAssistant();
    await page.waitForFunction(() => document.querySelector('.assistance-panel')?.textContent.includes('Continuer avec ChatGPT'));
    await shot('browser-assistance-signin-fr', '.assistance-connection');
    await Promise.all([page.waitForURL(/#assistance$|\/$/, { waitUntil: 'load' }), click('.assistance-connection button', 'Continuer avec ChatGPT')]);
    // Back from the provider: the page starts again with the assistant open.
    await page.waitForFunction(() => document.querySelector('.assistance-panel')?.textContent.includes('autrice@example.test'), undefined, { timeout: 20000 });
    assert.equal(new URL(page.url()).hash, '');
    await click('.assistance-connection button', 'Vérifier mon assistant');
    await page.waitForFunction(() => document.querySelector('.assistance-panel')?.textContent.includes('Je suis votre assistant. Je suis connecté.'));
    await shot('browser-assistance-connected-fr', '.assistance-connection');
  });

  test('reviews a selected passage, keeps two of three changes, one version before them, and the undo restores', async () => {
    await page.click('.panel-close');
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Shift+Home');
    await openAssistant();
    await tick('Passage sélectionné');
    await click('.assistance-form button', 'Voir ce qui sera envoyé');
    await page.waitForSelector('.assistance-preview');
    assert.deepEqual(await page.locator('.assistance-part .assistance-text').allTextContents(), ['Elle marche vers le lac, lentement, sans se retourner.']);
    await shot('browser-assistance-preview-fr');
    await tick('J’autorise l’envoi');
    await click('.assistance-preview button', 'Envoyer cette demande');
    await page.waitForSelector('.assistance-review');
    assert.match(await text(), /Changement 1 sur 3/);
    await tick('Retenir ce changement');
    await shot('browser-assistance-review-fr');
    await click('.assistance-review button', 'Suivant');
    await click('.assistance-review button', 'Suivant');
    await tick('Retenir ce changement');
    await click('.assistance-review button', 'Appliquer les changements retenus…');
    await click('.assistance-confirm button', 'Confirmer les changements');
    await page.waitForFunction(() => document.querySelector('.assistance-panel')?.textContent.includes('Changements enregistrés.'));
    assert.equal(await sceneText(), KEPT_FIRST_AND_THIRD);
    await page.click('.rail-work');
    await click('.panel-tabs [role=tab]', 'Historique');
    await page.waitForSelector('.version-item');
    const labels = await page.locator('.version-item').allTextContents();
    assert.equal(labels.filter((l) => l.includes('Avant proposition')).length, 1, labels.join(' | '));
    await page.click('.rail-undo');
    await page.waitForFunction((scene) => [...document.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\n') === scene, SCENE);
  });

  test('a reply that cannot be reviewed changes nothing; a change to the work withdraws an open proposal; English and dark', async () => {
    await page.click('.rail-settings');
    await click('.setting-group button', 'Sombre');
    await click('.setting-group button', 'English');
    await click('.panel-tabs [role=tab]', 'Assistant');
    await panel().waitFor();
    await click('.assistance-form button', 'See what will be sent');
    await page.waitForSelector('.assistance-preview');
    await shot('browser-assistance-preview-en-dark');
    provider.state.reply = (r) => (r.input === 'Réponds uniquement OK' ? 'OK' : 'Here are my remarks: …');
    await tick('I allow');
    await click('.assistance-preview button', 'Send this request');
    await page.waitForFunction(() => document.querySelector('.assistance-panel')?.textContent.includes('This proposal cannot be reviewed. The manuscript is unchanged.'));
    await shot('browser-assistance-unreviewable-en-dark', '.assistance-preview .assistance-check');
    assert.equal(await sceneText(), SCENE);
    provider.state.reply = proposalReply;
    await tick('I allow');
    await click('.assistance-preview button', 'Send this request');
    await page.waitForSelector('.assistance-review');
    await tick('Keep this change');
    await shot('browser-assistance-review-en-dark');
    await page.click('.cm-content');
    await page.keyboard.press('End');
    await page.keyboard.insertText('!');
    await page.waitForFunction(() => document.querySelector('.assistance-panel')?.textContent.includes('The work has changed. Prepare a new request with its current text.'));
    assert.equal(await page.locator('.assistance-review').count(), 0);
    await shot('browser-assistance-withdrawn-en-dark');
    assert.deepEqual(errors, []);
  });

  test('a server that offers no assistance: the request can be prepared, nothing is sent', async () => {
    const plain = await startMirlServer();
    const opened = await openPage(browser, `${plain.url}/#assistance`);
    try {
      await opened.page.waitForSelector('.assistance-panel .assistance-connection');
      await opened.page.waitForFunction(() => document.querySelector('.assistance-connection')?.textContent.includes('Connexion ChatGPT indisponible ici pour le moment.'));
      await screenshot(opened.page, 'browser-assistance-unavailable-fr');
      assert.deepEqual(opened.errors, []);
    } finally {
      await opened.context.close();
      await plain.stop();
    }
  });
});
