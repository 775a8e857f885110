// What a new author meets first, in the browser edition: where things open, what stays in view,
// and what the keyboard reaches. Layout matters here, so it runs in Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';

const WAIT = { timeout: 15000 };
const PARAGRAPH = 'Le vent tournait sur la lande et personne ne savait plus quelle heure il était. ';
// No space, no hyphen: nothing where a line could break.
const LONG_TITLE = 'Interminablechroniquedesmaréesdelabaiesansnom'.repeat(4).slice(0, 160);

describe('browser edition: the first screens', () => {
  let edition;
  let page;
  let errors;
  before(async () => {
    edition = await startEdition();
    ({ page, errors } = await edition.open('/'));
    await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
  });
  after(async () => edition?.stop());

  const rect = (css) => page.evaluate((s) => document.querySelector(s)?.getBoundingClientRect().toJSON() ?? null, css);
  const panel = () => page.evaluate(() => {
    const aside = document.querySelector('#work-panel');
    return aside.hidden ? null : aside.className.replace('panel panel-', '');
  });
  const openPanel = async (rail, id) => {
    if ((await panel()) !== id) await page.click(rail);
    await page.waitForSelector(`#work-panel.panel-${id}`, WAIT);
  };
  const name = async (opener, title) => {
    await opener.click();
    await page.fill('.name-dialog input', title);
    await page.click('.name-dialog button[type=submit]');
    await page.locator('.name-dialog').waitFor({ state: 'detached', ...WAIT });
  };
  const setLanguage = async (label) => {
    await openPanel('.rail-settings', 'settings');
    await page.click(`.setting-group button:has-text("${label}")`);
  };
  const setTheme = async (label) => {
    await openPanel('.rail-settings', 'settings');
    await page.click(`.setting-group button:has-text("${label}")`);
  };

  test('the line being typed stays clear of the location bar and the notice, at every width', async () => {
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.insertText(Array.from({ length: 40 }, () => PARAGRAPH.repeat(3)).join('\n'));
    const clearance = () =>
      page.evaluate(() => {
        const caret = document.querySelector('.cm-cursor').getBoundingClientRect();
        const column = document.querySelector('.cm-content').getBoundingClientRect();
        const covers = [...document.querySelectorAll('.location-bar, .notice')].map((e) => e.getBoundingClientRect());
        return { caret: caret.bottom, covers: covers.filter((c) => c.left < column.right && c.right > column.left).map((c) => c.top) };
      });
    for (const width of [1280, 1000, 700, 480]) {
      await page.setViewportSize({ width, height: 700 });
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Fin.');
      const { caret, covers } = await clearance();
      assert.ok(covers.length > 0, `the location bar spans the text column at ${width} px`);
      for (const top of covers) assert.ok(caret <= top, `at ${width} px the caret (bottom ${caret}) stays above ${top}`);
    }
    await page.setViewportSize({ width: 1280, height: 800 });

    // A notice: the last scene cannot go to the trash.
    await openPanel('.rail-work', 'plan');
    await page.click('.plan-scene .plan-actions');
    await page.click('.plan-move-menu [role=menuitem]:has-text("Mettre à la corbeille")');
    await page.click('.panel-close');
    await page.waitForSelector('.notice');
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Encore.');
    const { caret, covers } = await clearance();
    assert.equal(covers.length, 2);
    for (const top of covers) assert.ok(caret <= top, `the caret (bottom ${caret}) stays above ${top}`);
    await screenshot(page, 'browser-typing-notice-fr');
  });

  test('the actions menu opens right under its row, and above it when there is no room below', async () => {
    await page.keyboard.press('Escape');
    await openPanel('.rail-work', 'plan');
    const chapter = page.locator('.plan-chapter').first();
    for (const title of ['Deux', 'Trois', 'Quatre', 'Cinq', 'Six', 'Sept', 'Huit']) await name(chapter.locator('.plan-add-scene'), title);
    await page.setViewportSize({ width: 1280, height: 620 });
    const place = async (title) => {
      const button = page.locator(`.plan-actions[aria-label="Actions pour ${title}"]`);
      await button.scrollIntoViewIfNeeded();
      await button.click();
      await page.waitForSelector('.plan-move-menu');
      const box = await page.evaluate((label) => {
        const row = document.querySelector(`.plan-actions[aria-label="${label}"]`).closest('.plan-row').getBoundingClientRect();
        const menu = document.querySelector('.plan-move-menu').getBoundingClientRect();
        return { row: row.toJSON(), menu: menu.toJSON() };
      }, `Actions pour ${title}`);
      return box;
    };
    await page.evaluate(() => (document.querySelector('#work-panel').scrollTop = 0));
    const below = await place('Deux');
    assert.ok(Math.abs(below.menu.top - below.row.bottom) <= 1, `right under its row: ${JSON.stringify(below)}`);
    await screenshot(page, 'browser-actions-menu-fr');
    await page.keyboard.press('Escape');
    // The last scene, scrolled to the bottom of the panel.
    await page.evaluate(() => {
      const aside = document.querySelector('#work-panel');
      const row = [...aside.querySelectorAll('.plan-scene')].at(-1);
      aside.scrollTop += row.getBoundingClientRect().bottom - aside.getBoundingClientRect().bottom + 20;
    });
    const above = await place('Huit');
    assert.ok(Math.abs(above.menu.bottom - above.row.top) <= 1, `right above its row: ${JSON.stringify(above)}`);
    await page.keyboard.press('Escape');
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('name dialogs open under their row, in view and focused; a blank scene title changes nothing', async () => {
    await openPanel('.rail-work', 'plan');
    await page.setViewportSize({ width: 1280, height: 620 });
    const rename = page.locator('.plan-rename[aria-label="Renommer Huit"]');
    await rename.scrollIntoViewIfNeeded();
    await rename.click();
    await page.waitForSelector('.name-dialog');
    const seen = await page.evaluate(() => {
      const dialog = document.querySelector('.name-dialog');
      const box = document.querySelector('#work-panel').getBoundingClientRect();
      const r = dialog.getBoundingClientRect();
      return {
        inView: r.top >= box.top && r.bottom <= box.bottom + 1,
        underItsRow: dialog.previousElementSibling?.textContent.includes('Huit') && dialog.parentElement.matches('.plan-scene'),
        focused: document.activeElement === dialog.querySelector('input'),
      };
    });
    assert.deepEqual(seen, { inView: true, underItsRow: true, focused: true });
    await screenshot(page, 'browser-rename-fr');
    await page.fill('.name-dialog input', '   ');
    await page.click('.name-dialog button[type=submit]');
    await page.locator('.name-dialog').waitFor({ state: 'detached', ...WAIT });
    assert.equal(await page.locator('.plan-scene .plan-title', { hasText: /^Huit$/ }).count(), 1);
    assert.equal(await page.locator('.notice').count(), 0);
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('long titles wrap or end with an ellipsis, and no button leaves the window', async () => {
    await openPanel('.rail-library', 'library');
    await page.click('text=Créer un ouvrage');
    await page.fill('.create-work input', LONG_TITLE);
    await page.click('.create-work button[type=submit]');
    await page.waitForFunction((t) => document.querySelector('.rail-work')?.getAttribute('aria-label')?.endsWith(t), LONG_TITLE, WAIT);
    await openPanel('.rail-work', 'plan');
    const overflow = () =>
      page.evaluate(() => {
        const wide = (el) => el && el.scrollWidth > el.clientWidth + 1;
        const offScreen = [...document.querySelectorAll('.fullscreen-toggle, .panel-close, .panel-back, .rail button')]
          .filter((b) => { const r = b.getBoundingClientRect(); return r.right > innerWidth || r.left < 0; })
          .map((b) => b.className);
        return {
          panel: wide(document.querySelector('#work-panel')),
          heading: wide(document.querySelector('.panel-header h2')),
          titlePage: wide(document.querySelector('.writing-page')),
          topBar: wide(document.querySelector('.top-chrome')),
          page: document.documentElement.scrollWidth > innerWidth,
          offScreen,
        };
      });
    const none = { panel: false, heading: false, titlePage: false, topBar: false, page: false, offScreen: [] };
    assert.deepEqual(await overflow(), none);
    // The top bar keeps the whole title as its tooltip, on one line that ends with an ellipsis.
    assert.equal(await page.getAttribute('.top-chrome .work-title', 'title'), LONG_TITLE);
    await screenshot(page, 'browser-long-title-fr');
    await openPanel('.rail-library', 'library');
    assert.deepEqual(await overflow(), none);
    await screenshot(page, 'browser-long-title-library-fr');
    await page.setViewportSize({ width: 600, height: 800 });
    assert.deepEqual(await overflow(), none);
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('the erase dialog opens in view with focus in its field', async () => {
    await openPanel('.rail-library', 'library');
    // Archive the example screenplay, then ask to erase it.
    const book = page.locator('.library-panel .book', { hasText: 'The Last Crossing' });
    await book.locator('button[aria-label^="Archiver"]').click();
    const archived = page.locator('.library-panel .archived .book', { hasText: 'The Last Crossing' });
    await archived.waitFor(WAIT);
    await page.setViewportSize({ width: 1280, height: 560 });
    await page.evaluate(() => (document.querySelector('#work-panel').scrollTop = 0));
    await archived.locator('button.danger').click();
    // The dialog scrolls itself into view and takes focus in the frame after it is drawn.
    const seen = () => {
      const dialog = document.querySelector('.erase-dialog');
      if (!dialog) return null;
      const box = document.querySelector('#work-panel').getBoundingClientRect();
      const r = dialog.getBoundingClientRect();
      return { inView: r.top >= box.top - 1 && r.bottom <= box.bottom + 1, focused: document.activeElement === dialog.querySelector('input') };
    };
    let state = null;
    for (let tries = 0; tries < 50; tries++) {
      state = await page.evaluate(seen);
      if (state?.inView && state.focused) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.deepEqual(state, { inView: true, focused: true });
    await screenshot(page, 'browser-erase-fr');
    await archived.locator('.erase-dialog button', { hasText: 'Annuler' }).click();
    await archived.locator('button', { hasText: 'Remettre dans la bibliothèque' }).click();
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('opening another work opens its plan; the rail and the tabs take the keyboard along', async () => {
    await openPanel('.rail-library', 'library');
    await page.click('.library-panel .book-open:has-text("Nouvel ouvrage")');
    await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Nouvel ouvrage', null, WAIT);
    await page.waitForSelector('#work-panel.panel-plan', WAIT);
    // The keyboard is in the new plan, not lost with the old workspace.
    await page.waitForFunction(() => document.querySelector('#work-panel').contains(document.activeElement), null, WAIT);
    // The work details sit after the plan, before the tools.
    const order = await page.evaluate(() => [...document.querySelector('.plan-panel').children].map((c) => c.className.split(' ')[0]));
    assert.deepEqual(order.slice(-3), ['plan', 'work-details', 'plan-tools']);
    await page.click('.panel-close');
    await page.click('.rail-work');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role') + ':' + document.activeElement?.textContent), 'tab:Plan');
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('#work-panel.panel-timeline');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Historique');
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('#work-panel.panel-references');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Fiches');
  });

  test('card text is 15 px with a line height of 1.7', async () => {
    await page.selectOption('.references select', 'character').catch(() => undefined);
    await page.fill('.reference-new-title', 'Jeanne');
    await page.click('.reference-new button[type=submit]');
    await page.waitForSelector('.reference-editor .cm-content', WAIT);
    const style = await page.evaluate(() => {
      const s = getComputedStyle(document.querySelector('.reference-editor .cm-content'));
      return [s.fontSize, s.lineHeight];
    });
    assert.deepEqual(style, ['15px', '25.5px']);
  });

  test('Alt+Page Up and Down go to the previous and next scene; a work reopens at its scene and place', async () => {
    await page.click('.panel-close');
    await page.click('.cm-content');
    // Reopened where it was left: the last scene added.
    assert.equal(await page.textContent('.location-scene'), 'Huit');
    await page.keyboard.press('Alt+PageUp');
    await page.keyboard.press('Alt+PageUp');
    await page.waitForFunction(() => document.querySelector('.location-scene')?.textContent === 'Six', null, WAIT);
    await page.keyboard.press('Alt+PageDown');
    await page.waitForFunction(() => document.querySelector('.location-scene')?.textContent === 'Sept', null, WAIT);
    // Typing goes on in the new scene's editor.
    await page.keyboard.type('Au milieu.');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved'), null, WAIT);
    // The place is written a moment after the cursor rests, and when the page goes.
    await page.reload();
    await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
    assert.equal(await page.textContent('.location-scene'), 'Sept');
    // Focus alone, no click: the cursor must be where it was left.
    await page.focus('.cm-content');
    await page.keyboard.type('§');
    await page
      .waitForFunction(() => document.querySelector('.cm-content')?.innerText.includes('Au§ milieu.'), null, WAIT)
      .catch(async (error) => {
        // Say where the key went and what was remembered, so a failure tells which half is wrong.
        const seen = await page.evaluate(() => ({ text: document.querySelector('.cm-content')?.innerText, remembered: localStorage.getItem('mirl.positions.v1') }));
        throw new Error(`the key did not land after "Au": ${JSON.stringify(seen)}`, { cause: error });
      });
    await page.keyboard.press('Backspace');
  });

  test('the settings list the shortcuts; English tabs fit on one line; the same screens in English and dark', async () => {
    await setLanguage('English');
    await openPanel('.rail-settings', 'settings');
    const shortcuts = await page.locator('.shortcut dt').allTextContents();
    assert.ok(shortcuts.includes('Next scene') && shortcuts.includes('Previous scene'));
    await setTheme('Dark');
    await screenshot(page, 'browser-settings-shortcuts-en-dark');
    await openPanel('.rail-work', 'plan');
    const tabs = await page.evaluate(() => {
      const list = document.querySelector('.panel-tabs');
      const heights = [...list.querySelectorAll('[role=tab]')].map((t) => t.getBoundingClientRect().height);
      return { lines: new Set(heights).size, overflow: list.scrollWidth > list.clientWidth, top: new Set([...list.children].map((t) => t.offsetTop)).size };
    });
    assert.deepEqual(tabs, { lines: 1, overflow: false, top: 1 });
    assert.equal(await page.locator('.plan-scene', { hasText: 'Huit' }).locator('.plan-words').textContent(), '0 words');
    await screenshot(page, 'browser-plan-en-dark');
    await setTheme('Sepia');
    await setLanguage('Français');
    await openPanel('.rail-work', 'plan');
    await screenshot(page, 'browser-plan-fr-sepia');
    await setTheme('Clair');
    assert.deepEqual(errors, []);
  });
});
