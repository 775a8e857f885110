// Panels whose code loads the first time they open: each group draws on its first opening, and a
// group whose code does not come shows the generic failure, then draws once a retry finds it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';

// The panel's content once its part has loaded (neither waiting nor failed).
const PANEL_DRAWN = () => {
  const body = document.querySelector('#work-panel .panel-body');
  return !!body && body.children.length > 0 && !body.querySelector('.part-loading, .part-failed');
};

describe('panels loaded on first opening', () => {
  let edition;
  before(async () => {
    edition = await startEdition();
  });
  after(async () => {
    await edition?.stop();
  });

  test('every group of panels draws on its first opening', async () => {
    const { page, errors } = await edition.open('/');
    await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
    // Each of these opens a panel of a group not loaded before: rail buttons, then tabs.
    const openings = [
      ['.rail-work', '.panel-plan'],
      ['.panel-tabs [role=tab]:has-text("Historique")', '.panel-timeline'],
      ['.panel-tabs [role=tab]:has-text("Fiches")', '.panel-references'],
      ['.panel-tabs [role=tab]:has-text("Coauteurs")', '.panel-collaboration'],
      ['.rail-library', '.panel-library'],
      ['.rail-settings', '.panel-settings'],
    ];
    for (const [control, panel] of openings) {
      await page.click(control);
      await page.waitForSelector(`#work-panel${panel}`);
      await page.waitForFunction(PANEL_DRAWN, null, { timeout: 20000 });
    }
    assert.deepEqual(errors, []);
  });

  test('a group whose code does not load shows the generic failure; a retry draws it', async () => {
    const { page } = await edition.open('/');
    await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
    // From now on no script file arrives: the history's group has not loaded yet.
    const refuse = (route) => route.abort('connectionfailed');
    await page.route('**/chunk-*.js', refuse);
    await page.click('.rail-work');
    await page.waitForSelector('#work-panel.panel-plan .part-failed[role=alert]', { timeout: 20000 });
    assert.equal(await page.locator('.part-failed p').innerText(), 'L’opération n’a pas abouti. Réessayez.');
    await screenshot(page, 'browser-panel-load-failed-fr');
    await page.unroute('**/chunk-*.js', refuse);
    await page.click('.part-failed button:has-text("Réessayer")');
    await page.waitForFunction(PANEL_DRAWN, null, { timeout: 20000 });
    assert.equal(await page.locator('.part-failed').count(), 0);
  });
});
