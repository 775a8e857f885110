// The workspace as an author uses it in the browser edition.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';

describe('browser edition workspace', () => {
  let edition;
  let page;
  let context;
  before(async () => {
    edition = await startEdition();
    ({ page, context } = await edition.open('/'));
    await page.waitForSelector('.atelier', { timeout: 20000 });
  });
  after(async () => edition?.stop());

  const openLibrary = async () => {
    if (!(await page.locator('#work-panel.panel-library').isVisible())) await page.click('.rail-library');
    await page.waitForSelector('.library-panel');
  };

  test('a first start shows the new work and both examples', async () => {
    await openLibrary();
    await page.waitForFunction(() => document.querySelectorAll('.library-panel .book').length >= 3, null, { timeout: 20000 });
    const titles = await page.locator('.library-panel .book-title').allTextContents();
    assert.equal(titles[0], 'Nouvel ouvrage');
    assert.equal(titles.length, 3);
    assert.equal(await page.locator('.book-line', { hasText: 'Ouvrage d’exemple' }).count(), 2);
    await screenshot(page, 'browser-library-fr');
  });

  test('typing is saved and found again after a reload', async () => {
    await page.click('.rail-library');
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('La marée montait sans bruit.');
    await page.waitForSelector('.save-state.pending, .save-state.saved');
    await page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved'), null, { timeout: 10000 });
    assert.equal(await page.locator('.save-state-text').textContent(), 'Enregistré');
    await screenshot(page, 'browser-writing-fr');
    await page.reload();
    await page.waitForSelector('.cm-content', { timeout: 20000 });
    assert.match(await page.locator('.cm-content').innerText(), /La marée montait sans bruit\./);
  });

  test('keep a moment, change the text, restore the scene', async () => {
    await page.click('.rail-work');
    await page.click('.panel-tabs [role=tab]:has-text("Historique")');
    await page.click('.keep-moment');
    await page.waitForSelector('.version-item', { timeout: 10000 });
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Puis tout changea.');
    await page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved') &&
      document.querySelector('.cm-content')?.innerText.includes('Puis tout changea'), null, { timeout: 10000 });
    if (!(await page.locator('.history-panel').isVisible())) {
      await page.click('.rail-work');
      await page.click('.panel-tabs [role=tab]:has-text("Historique")');
    }
    // The newest kept moment is first.
    await page.click('.version-item >> nth=0');
    await page.waitForSelector('.version-reading .restore-button', { timeout: 10000 });
    await screenshot(page, 'browser-history-fr');
    await page.click('.version-scene .restore-button');
    await page.click('.version-confirm .restore-confirm');
    await page.waitForFunction(() => !document.querySelector('.cm-content')?.innerText.includes('Puis tout changea'), null, { timeout: 10000 });
    assert.match(await page.locator('.cm-content').innerText(), /La marée montait sans bruit\./);
    await page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved'), null, { timeout: 10000 });
  });

  test('a second tab of the same profile shows the locked failure screen', async () => {
    const second = await context.newPage();
    await second.goto(edition.url + '/');
    await second.waitForSelector('.opening-failure', { timeout: 20000 });
    const text = await second.locator('.opening-failure').innerText();
    assert.match(text, /Cet ouvrage est déjà ouvert dans une autre fenêtre/);
    assert.equal(await second.locator('text=Choisir un autre ouvrage').count(), 0);
    await screenshot(second, 'browser-locked-fr');
    await second.close();
  });

  test('creating a work and switching back', async () => {
    await openLibrary();
    await page.click('text=Créer un ouvrage');
    await page.fill('.create-work input', 'Le Phare');
    await page.click('.create-work button[type=submit]');
    await page.waitForFunction(() => document.querySelector('.top-chrome .work-title')?.textContent === 'Le Phare' ||
      document.querySelector('.library-panel .book.active .book-title')?.textContent === 'Le Phare', null, { timeout: 15000 });
    await openLibrary();
    await page.click('.library-panel .book-open:has-text("Nouvel ouvrage")');
    await page.waitForFunction(() => document.querySelector('.library-panel .book.active .book-title')?.textContent === 'Nouvel ouvrage' ||
      document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Nouvel ouvrage', null, { timeout: 15000 });
    await page.waitForSelector('.cm-content');
    assert.match(await page.locator('.cm-content').innerText(), /La marée montait/);
  });

  test('the screenplay example switches the presentation to Scénario', async () => {
    await openLibrary();
    await page.click('.library-panel .book-open:has-text("The Last Crossing")');
    await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('The Last Crossing'), null, { timeout: 20000 });
    const prefs = await page.evaluate(() => JSON.parse(localStorage.getItem('mirl.preferences.v1') ?? '{}'));
    assert.equal(prefs.format, 'fountain');
    await page.click('.rail-settings');
    // The settings draw once their code has loaded.
    await page.locator('.panel-settings button', { hasText: 'Scénario' }).waitFor();
    assert.equal(await page.locator('button[aria-pressed="true"]', { hasText: 'Scénario' }).count(), 1);
    await screenshot(page, 'browser-screenplay-fr');
  });

  test('English and the dark theme', async () => {
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    await screenshot(page, 'browser-settings-en-dark');
    await page.click('.rail-settings');
    await screenshot(page, 'browser-writing-en-dark');
  });
});
