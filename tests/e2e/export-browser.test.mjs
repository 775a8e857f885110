// Exporting the screenplay example from the export panel in the browser edition, and reading
// its copy in the workshop, as an author does.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';
import { expectedScreenplayFiles } from './lib/export-expected.mjs';

const WAIT = { timeout: 15000 };

describe('browser edition document export', () => {
  let edition;
  let page;
  let errors;
  let expected;
  before(async () => {
    expected = { fr: await expectedScreenplayFiles('fr'), en: await expectedScreenplayFiles('en') };
    edition = await startEdition();
    ({ page, errors } = await edition.open('/'));
    await page.waitForSelector('.atelier', { timeout: 20000 });
  });
  after(async () => edition?.stop());

  const panel = () => page.locator('#work-panel .export-panel');
  const status = () => panel().locator('[role=status], [role=alert]').allTextContents();

  const openExport = async (toolLabel) => {
    if (!(await page.locator('#work-panel.panel-plan').isVisible())) await page.click('.rail-work');
    await page.click(`.plan-tools button:has-text("${toolLabel}")`);
    await panel().waitFor(WAIT);
  };

  /** Presses `button` and answers the saved file's name and bytes. */
  const saved = async (button) => {
    const [download] = await Promise.all([page.waitForEvent('download', WAIT), panel().locator('button', { hasText: button }).click()]);
    return { name: download.suggestedFilename(), bytes: new Uint8Array(await readFile(await download.path())) };
  };
  const same = (file, wanted) => {
    assert.equal(file.name, wanted.name);
    assert.equal(Buffer.compare(Buffer.from(file.bytes), Buffer.from(wanted.bytes)), 0, `${file.name}: other bytes`);
  };

  test('Markdown, Word in both layouts and Fountain land with their names and bytes', async () => {
    await page.click('.rail-library');
    await page.waitForFunction(() => document.querySelectorAll('.library-panel .book').length >= 3, null, { timeout: 20000 });
    await page.click('.library-panel .book-open:has-text("The Last Crossing")');
    await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('The Last Crossing'), null, WAIT);
    await openExport('Exporter le texte…');
    assert.equal(await page.locator('#work-panel .panel-section-title').textContent(), 'Exporter le texte');
    await screenshot(page, 'browser-export-fr');

    same(await saved('Markdown (.md)'), expected.fr.markdown);
    assert.deepEqual(await status(), ['Votre copie de lecture est prête.']);
    same(await saved('Word (.docx)'), expected.fr.review);
    await panel().getByLabel('Lecture', { exact: true }).check();
    assert.deepEqual(await status(), []);
    same(await saved('Word (.docx)'), expected.fr.reading);
    same(await saved('Fountain (.fountain)'), expected.fr.fountain);
    assert.deepEqual(errors, []);
  });

  test('the reading copy opens beside the panel, saves its printable file and closes on Escape', async () => {
    const read = panel().locator('button.reading-copy-open');
    await read.click();
    await page.locator('.reading-copy-section').waitFor(WAIT);
    assert.equal(await page.locator('.reading-copy-note').textContent(), 'Copie de lecture au moment de l’ouverture. Le manuscrit reste inchangé.');
    const pages = (new TextDecoder().decode(expected.fr.copy.bytes).match(/class="script-page"/g) ?? []).length;
    const drawn = await page.evaluate(() => {
      const root = document.querySelector('.reading-copy-paper').shadowRoot;
      return { pages: root.querySelectorAll('.script-page').length, dual: !!root.querySelector('.dual') };
    });
    assert.deepEqual(drawn, { pages, dual: true });
    // Down to the dual dialogue, for the picture.
    await page.evaluate(() => {
      const dual = document.querySelector('.reading-copy-paper').shadowRoot.querySelector('.dual');
      const area = document.querySelector('.reading-copy-scroll');
      area.scrollTop += dual.getBoundingClientRect().top - area.getBoundingClientRect().top - 200;
    });
    await screenshot(page, 'browser-reading-copy-fr');

    same(await saved('Copie imprimable (.html)'), expected.fr.copy);
    await page.keyboard.press('Escape');
    await page.locator('.reading-copy-section').waitFor({ state: 'detached', ...WAIT });
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Lire le scénario');
    assert.equal(await panel().isVisible(), true);
  });

  test('in English and the dark theme', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    await openExport('Export text…');
    assert.deepEqual(await panel().locator('button').allTextContents(), ['Markdown (.md)', 'Word (.docx)', 'Fountain (.fountain)', 'Read screenplay']);
    await screenshot(page, 'browser-export-en-dark');
    same(await saved('Word (.docx)'), expected.en.review);
    assert.deepEqual(await status(), ['Your reading copy is ready.']);
    await panel().locator('button', { hasText: 'Read screenplay' }).click();
    await page.locator('.reading-copy-section').waitFor(WAIT);
    await page.evaluate(() => (document.querySelector('.reading-copy-scroll').scrollTop = 1400));
    await screenshot(page, 'browser-reading-copy-en-dark');
    await page.locator('.reading-copy-section button', { hasText: 'Close' }).click();
    await page.locator('.reading-copy-section').waitFor({ state: 'detached', ...WAIT });
    assert.deepEqual(errors, []);
  });
});
