// Copies in the desktop app (WebKitGTK): keep a copy of a work through the webview's downloads,
// erase the work, open the copy again with its code; the panels in English and the dark theme.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startSession, until } from './lib/desktop.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';

describe('desktop copies', () => {
  let desktop;
  let session;
  before(async () => {
    desktop = await startDesktop();
    session = await startSession(desktop, {}, { ready: workspaceReady });
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
  });

  const wait = (expression, what, ...args) => until(() => session.js(expression, ...args), 20000, what);
  const button = (within, text) => session.clickXPath(`//*[contains(concat(' ', @class, ' '), ' ${within} ')]//button[.="${text}"]`);
  const openLibrary = async () => {
    if (!(await session.js('!!document.querySelector("#work-panel .library-panel")'))) await session.click('.rail-library');
    await wait('!!document.querySelector("#work-panel .library-panel")', 'the library');
  };
  const openPlan = async () => {
    if (!(await session.js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
    await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
  };
  /** The downloaded file, once the webview has written all of it. */
  const downloaded = (name) => {
    const candidates = [join(desktop.home, 'Downloads', name), join(desktop.home, name)];
    let size = -1;
    return until(() => {
      const found = candidates.find((f) => existsSync(f));
      if (!found) return null;
      const now = statSync(found).size;
      const stable = now > 40 && now === size;
      size = now;
      return stable ? found : null;
    }, 20000, name);
  };

  let copy;

  test('a copy is kept, the work erased, and the copy opened again with its text and versions', async () => {
    await session.click('.atelier .cm-content');
    await session.type('.atelier .cm-content', 'Le bac attend la marée.');
    await wait(`document.querySelector('.save-state').classList.contains('saved') && document.querySelector('.atelier .cm-content').textContent.includes('Le bac attend')`, 'the text saved');
    await openPlan();
    await session.click('[role=tab][data-tab="timeline"]');
    await session.click('.keep-moment');
    await wait('document.querySelectorAll(".version-item").length === 2', 'a second version');

    await session.click('[role=tab][data-tab="plan"]');
    await session.clickXPath('//nav[@class="plan-tools"]/button[.="Garder une copie…"]');
    await wait('!!document.querySelector("#work-panel .keep-copy")', 'the copy panel');
    await button('keep-copy', 'Préparer la copie');
    await wait('!!document.querySelector(".keep-copy .copy-code textarea")', 'the code');
    const code = await session.js('document.querySelector(".keep-copy .copy-code textarea").value');
    assert.match(code, /^MIRLR1\.[A-Za-z0-9_-]{43}$/);
    assert.equal(await session.js('document.querySelector(".keep-copy .copy-save").disabled'), true);
    await session.click('.keep-copy .copy-stored input');
    await session.screenshot('desktop-copy-fr');
    await session.click('.keep-copy .copy-save');
    const path = await downloaded('manuscrit.mirl');
    assert.equal(readFileSync(path).subarray(0, 8).toString('latin1'), 'MIRLPK2\n');
    copy = { code, path };

    await openLibrary();
    await session.clickXPath('//button[contains(@class, "book-open")][contains(., "Tide Clock")]');
    await wait(`document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('Tide Clock')`, 'the other work');
    await openLibrary();
    await session.click('button[aria-label="Archiver Nouvel ouvrage"]');
    await wait(`!!document.querySelector('.book-list.archived')`, 'the work set aside');
    await session.clickXPath('//ul[contains(@class, "archived")]//li[.//span[.="Nouvel ouvrage"]]//button[.="Supprimer de cet appareil…"]');
    await session.type('.erase-dialog input', 'Nouvel ouvrage');
    await session.click('.erase-dialog button[type=submit]');
    await wait(`![...document.querySelectorAll('.book-title')].some((t) => t.textContent === 'Nouvel ouvrage')`, 'the work erased');

    await button('library-copy-links', 'Ouvrir une copie…');
    await wait('!!document.querySelector("#work-panel .open-copy")', 'the open panel');
    await session.type('.open-copy input[type=file]', path);
    await session.type('.open-copy input[type=password]', `  ${code}   `);
    await button('open-copy', 'Vérifier la copie');
    await wait('!!document.querySelector(".copy-found-title")', 'the checked copy');
    assert.equal(await session.js('document.querySelector(".copy-found-title").textContent'), 'Nouvel ouvrage');
    assert.equal(await session.js('document.querySelector(".copy-found-versions").textContent'), '2 versions conservées');
    await session.screenshot('desktop-open-copy-fr');
    await button('copy-found', 'Ajouter à la bibliothèque');
    await wait(`document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Nouvel ouvrage'`, 'the work back');
    await wait(`document.querySelector('.atelier .cm-content')?.textContent.includes('Le bac attend la marée.')`, 'its text');
    await openPlan();
    await session.click('[role=tab][data-tab="timeline"]');
    await wait('document.querySelectorAll(".version-item").length === 2', 'its two versions');
  });

  test('the copy panels in English with the dark theme', async () => {
    await session.click('.rail-settings');
    await session.clickXPath('//fieldset[contains(@class, "setting-group")]//button[.="English"]');
    await session.clickXPath('//fieldset[contains(@class, "setting-group")]//button[.="Dark"]');
    await openLibrary();
    await button('library-copy-links', 'Library copy…');
    await wait('!!document.querySelector("#work-panel .library-copy")', 'the library copy panel');
    await button('library-copy', 'Prepare copy');
    await wait('!!document.querySelector(".library-copy .copy-summary")', 'the library copy');
    assert.match(await session.js('document.querySelector(".library-copy .copy-summary").textContent'), /^3 works · /);
    await session.screenshot('desktop-library-copy-en-dark');
    await openLibrary();
    await button('library-copy-links', 'Open a copy…');
    await session.type('.open-copy input[type=file]', copy.path);
    await session.type('.open-copy input[type=password]', copy.code);
    await button('open-copy', 'Check copy');
    await wait('!!document.querySelector(".copy-found-versions")', 'the checked copy');
    assert.equal(await session.js('document.querySelector(".copy-found-versions").textContent'), '2 versions kept');
    await session.screenshot('desktop-open-copy-en-dark');
  });
});
