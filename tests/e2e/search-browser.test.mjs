// Search, replacement and version comparison as an author uses them in the browser edition.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';

const WAIT = { timeout: 15000 };
const TEXT = 'Au loin, le phare.' + ' Le phare tourne.'.repeat(40);

describe('browser edition search and comparison', () => {
  let edition;
  let page;
  let errors;
  before(async () => {
    edition = await startEdition();
    ({ page, errors } = await edition.open('/'));
    await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
  });
  after(async () => edition?.stop());

  const status = () => page.locator('.search-status').textContent();
  const waitStatus = async (text) => {
    try {
      await page.waitForFunction((t) => document.querySelector('.search-status')?.textContent === t, text, WAIT);
    } catch (error) {
      const seen = await page.evaluate(() => ({
        status: document.querySelector('.search-status')?.textContent ?? null,
        query: document.querySelector('input[type=search]')?.value ?? null,
        focus: document.activeElement?.className ?? null,
      }));
      throw new Error(`waiting for "${text}", the page shows ${JSON.stringify(seen)}`, { cause: error });
    }
  };
  const saved = () => page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved'), null, WAIT);
  const editorText = () => page.locator('.cm-content').innerText();

  test('Ctrl+F, type, page through 41 matches and jump to one', async () => {
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.insertText(TEXT);
    await saved();
    await page.keyboard.press('Control+f');
    await page.waitForSelector('.search-panel', WAIT);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'search');
    assert.equal(await status(), 'Saisissez un mot ou un passage pour le retrouver dans les scènes actives.');
    await page.keyboard.type('PHARE');
    await waitStatus('Passages trouvés · 1–40');
    assert.equal(await page.locator('.search-result').count(), 40);
    await screenshot(page, 'browser-search-fr');
    await page.click('button:has-text("Page suivante")');
    await waitStatus('Passages trouvés · 41–41');
    await page.click('button:has-text("Page précédente")');
    await waitStatus('Passages trouvés · 1–40');

    await page.locator('.search-result').nth(1).click();
    await page.locator('.search-panel').waitFor({ state: 'detached', ...WAIT });
    await page.waitForFunction(() => document.getSelection()?.toString() === 'phare', null, WAIT);
    // The second match: just after "Au loin, le phare. Le ".
    const at = await page.evaluate(() => {
      const sel = document.getSelection();
      const range = sel.getRangeAt(0);
      const before = document.createRange();
      before.selectNodeContents(document.querySelector('.cm-content'));
      before.setEnd(range.startContainer, range.startOffset);
      return before.toString().length;
    });
    assert.equal(at, 'Au loin, le phare. Le '.length);
  });

  test('replace with a preview, then one undo brings the text back', async () => {
    // Typing at once after Ctrl+F: every key goes to the search field, none into the selected text.
    await page.keyboard.press('Control+f');
    await page.keyboard.type('phare');
    await waitStatus('Passages trouvés · 1–40');
    await page.click('.search-replace summary');
    await page.fill('.search-replace input[type=text]', 'lanterne');
    await page.click('button:has-text("Prévisualiser les remplacements")');
    await page.waitForSelector('.replacement-preview', WAIT);
    assert.equal(await page.locator('.replacement-preview .search-count').textContent(), '41 · remplacements dans l’ouvrage');
    assert.equal(await page.locator('.replacement-item del').first().textContent(), 'phare');
    assert.equal(await page.locator('.replacement-item ins').first().textContent(), 'lanterne');
    await screenshot(page, 'browser-replace-preview-fr');
    await page.click('button:has-text("Confirmer les remplacements")');
    await page.waitForFunction(() => document.querySelector('.search-replace-status')?.textContent === '41 · remplacements enregistrés', null, WAIT);
    await page.keyboard.press('Escape');
    await page.locator('.search-panel').waitFor({ state: 'detached', ...WAIT });
    assert.match(await editorText(), /Au loin, le lanterne\./);
    assert.doesNotMatch(await editorText(), /phare/);

    await page.click('.rail-undo');
    await page.waitForFunction(() => !document.querySelector('.cm-content').innerText.includes('lanterne'), null, WAIT);
    assert.match(await editorText(), /Au loin, le phare\./);
    await saved();
  });

  test('compare a kept moment with the current text in the history panel', async () => {
    await page.click('.rail-work');
    await page.click('.panel-tabs [role=tab]:has-text("Historique")');
    await page.click('.keep-moment');
    await page.waitForSelector('.version-item', WAIT);
    await page.click('.cm-content');
    await page.keyboard.press('Control+Home');
    await page.keyboard.type('Soudain, ');
    await saved();
    if (!(await page.locator('.history-panel').isVisible())) {
      await page.click('.rail-work');
      await page.click('.panel-tabs [role=tab]:has-text("Historique")');
    }
    await page.locator('.version-item').first().click();
    await page.click('button:has-text("Comparer au texte actuel")', WAIT);
    await page.waitForSelector('.comparison-text', WAIT);
    assert.equal(await page.locator('.comparison-text ins').first().textContent(), 'Soudain, ');
    assert.match(await page.locator('.comparison-note').textContent(), /^Comparaison avec le texte actuel, sans le modifier ni attribuer les changements à une personne\.$/);
    await page.locator('.comparison-view').evaluate((e) => e.scrollIntoView({ block: 'start' }));
    await screenshot(page, 'browser-compare-fr');
  });

  test('English and the dark theme', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    await page.click('.cm-content');
    await page.keyboard.press('Control+f');
    await page.waitForSelector('.search-panel input[type=search]', WAIT);
    await page.keyboard.type('phare');
    await waitStatus('Matching passages · 1–40');
    await page.click('.search-replace summary');
    await page.fill('.search-replace input[type=text]', '');
    await page.click('button:has-text("Preview replacements")');
    await page.waitForSelector('.replacement-preview', WAIT);
    assert.equal(await page.locator('.replacement-delete').first().textContent(), 'Delete');
    await screenshot(page, 'browser-search-en-dark');
    await page.click('.replacement-preview button:has-text("Cancel")');

    // The plan's own search: only its field until something is typed.
    await page.click('.rail-work');
    await page.click('.panel-tabs [role=tab]:has-text("Outline")');
    await page.waitForSelector('.plan-panel .search-inline input[type=search]', WAIT);
    assert.equal(await page.locator('.plan-panel .search-inline .search-status').count(), 0);
    await page.fill('.plan-panel .search-inline input[type=search]', 'tourne');
    await waitStatus('Matching passages · 1–40');
    await page.click('.panel-tabs [role=tab]:has-text("History")');
    await page.locator('.version-item').first().click();
    await page.click('button:has-text("Compare with current text")', WAIT);
    await page.waitForSelector('.comparison-text', WAIT);
    assert.equal(await page.locator('.comparison-legend').textContent(), 'Removed · Added');
    await page.locator('.comparison-view').evaluate((e) => e.scrollIntoView({ block: 'start' }));
    await screenshot(page, 'browser-compare-en-dark');
    assert.deepEqual(errors, []);
  });
});
