// Copies as an author makes and opens them in the browser edition: keep a copy of a work, erase
// the work, open the copy again; the library copy; the panels in English and the dark theme.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';

const WAIT = { timeout: 20000 };

describe('browser edition copies', () => {
  let edition;
  let page;
  let errors;
  before(async () => {
    edition = await startEdition();
    ({ page, errors } = await edition.open('/'));
    await page.waitForSelector('.atelier .cm-content', WAIT);
  });
  after(async () => edition?.stop());

  const panel = () => page.locator('#work-panel');
  const saved = () => page.waitForSelector('.save-state.saved', WAIT);
  const openPanelOf = async (rail, selector) => {
    if (!(await page.locator(selector).isVisible())) await page.click(rail);
    await page.locator(selector).waitFor(WAIT);
  };
  const openLibrary = () => openPanelOf('.rail-library', '#work-panel .library-panel');
  const workTitle = () => page.locator('.rail-work').getAttribute('aria-label');

  /** Prepares a copy in `section`, ticks the box and saves; answers the code and the downloaded bytes. */
  async function keepCopy(section, fileName) {
    await section.locator('button', { hasText: 'Préparer la copie' }).click();
    const field = section.locator('.copy-code textarea');
    await field.waitFor(WAIT);
    const code = await field.inputValue();
    const save = section.locator('button', { hasText: 'Enregistrer la copie' });
    assert.equal(await save.isDisabled(), true);
    await section.locator('.copy-stored input').check();
    const [download] = await Promise.all([page.waitForEvent('download', WAIT), save.click()]);
    assert.equal(download.suggestedFilename(), fileName);
    return { code, path: await download.path(), bytes: await readFile(await download.path()) };
  }

  let copy;

  test('a copy of the work is kept, the work erased, and the copy opened again with its text and versions', async () => {
    await page.click('.atelier .cm-content');
    await page.keyboard.type('La marée monte sur la digue.');
    await saved();
    // A second version besides the first one.
    await openPanelOf('.rail-work', '#work-panel .plan');
    await page.locator('[role=tab]', { hasText: 'Historique' }).click();
    await page.locator('.keep-moment').click();
    await page.locator('.version-item').nth(1).waitFor(WAIT);

    await page.locator('[role=tab]', { hasText: 'Plan' }).click();
    await page.locator('.plan-tools button', { hasText: 'Garder une copie…' }).click();
    const keep = panel().locator('.keep-copy');
    await keep.waitFor(WAIT);
    copy = await keepCopy(keep, 'manuscrit.mirl');
    assert.match(copy.code, /^MIRLR1\.[A-Za-z0-9_-]{43}$/);
    assert.equal(copy.bytes.subarray(0, 8).toString('latin1'), 'MIRLPK2\n');
    await screenshot(page, 'browser-copy-kept-fr');

    // Erasing the work: another one is opened, this one set aside, then deleted with its title.
    await openLibrary();
    await page.locator('.book-open', { hasText: 'The Tide Clock' }).click();
    await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('Tide Clock'), null, WAIT);
    await openLibrary();
    await page.locator('button[aria-label="Archiver Nouvel ouvrage"]').click();
    await page.locator('.book-list.archived .book', { hasText: 'Nouvel ouvrage' }).locator('button', { hasText: 'Supprimer de cet appareil…' }).click();
    await page.fill('.erase-dialog input', 'Nouvel ouvrage');
    await page.locator('.erase-dialog button[type=submit]').click();
    await page.waitForFunction(() => ![...document.querySelectorAll('.book-title')].some((t) => t.textContent === 'Nouvel ouvrage'), null, WAIT);

    await page.locator('.library-copy-links button', { hasText: 'Ouvrir une copie…' }).click();
    const open = panel().locator('.open-copy');
    await open.waitFor(WAIT);
    await open.locator('input[type=file]').setInputFiles(copy.path);
    await open.locator('input[type=password]').fill(`   ${copy.code}  `);
    await open.locator('button', { hasText: 'Vérifier la copie' }).click();
    await open.locator('.copy-found-title').waitFor(WAIT);
    assert.equal(await open.locator('.copy-found-title').textContent(), 'Nouvel ouvrage');
    assert.equal(await open.locator('.copy-found-versions').textContent(), '2 versions conservées');
    await screenshot(page, 'browser-copy-checked-fr');
    await open.locator('button', { hasText: 'Ajouter à la bibliothèque' }).click();
    await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Nouvel ouvrage', null, WAIT);
    await page.waitForFunction(() => document.querySelector('.atelier .cm-content')?.textContent.includes('La marée monte sur la digue.'), null, WAIT);
    await openPanelOf('.rail-work', '#work-panel .plan');
    await page.locator('[role=tab]', { hasText: 'Historique' }).click();
    await page.locator('.version-item').nth(1).waitFor(WAIT);
    assert.equal(await page.locator('.version-item').count(), 2);
    assert.deepEqual(errors, []);
  });

  test('the library copy is saved and added back; a second addition of the same file adds nothing', async () => {
    await openLibrary();
    const books = await page.locator('.book-title').count();
    await page.locator('.library-copy-links button', { hasText: 'Copie de la bibliothèque…' }).click();
    const section = panel().locator('.library-copy');
    await section.waitFor(WAIT);
    const shop = await keepCopy(section, 'atelier.mirlworkshop');
    assert.match(await section.locator('.copy-summary').textContent(), /^3 ouvrages · /);
    await screenshot(page, 'browser-library-copy-fr');

    await openLibrary();
    await page.locator('.library-copy-links button', { hasText: 'Ouvrir une copie…' }).click();
    const open = panel().locator('.open-copy');
    await open.locator('input[type=file]').setInputFiles(shop.path);
    await open.locator('input[type=password]').fill(shop.code);
    await open.locator('button', { hasText: 'Vérifier la copie' }).click();
    await open.locator('.copy-works li').first().waitFor(WAIT);
    const lines = await open.locator('.copy-works li').allTextContents();
    assert.equal(lines.length, 3);
    assert.ok(lines.some((l) => /^Nouvel ouvrage · 2 versions conservées$/.test(l)), lines.join('\n'));
    await open.locator('button', { hasText: 'Ajouter les ouvrages à la bibliothèque' }).click();
    await open.locator('.copy-result').waitFor(WAIT);
    assert.equal(await open.locator('.copy-result').textContent(), '3 ouvrages ajoutés à la bibliothèque.');
    await screenshot(page, 'browser-library-copy-added-fr');

    await open.locator('input[type=file]').setInputFiles(shop.path);
    await open.locator('input[type=password]').fill(shop.code);
    await open.locator('button', { hasText: 'Vérifier la copie' }).click();
    await open.locator('.copy-works li').first().waitFor(WAIT);
    await open.locator('button', { hasText: 'Ajouter les ouvrages à la bibliothèque' }).click();
    await open.locator('.copy-result').waitFor(WAIT);
    assert.equal(await open.locator('.copy-result').textContent(), 'Ces ouvrages sont déjà dans votre bibliothèque.');
    await openLibrary();
    // The three works came in beside the current ones (one of them set aside), once.
    assert.equal(await page.locator('.book-title').count(), books + 3);
    await page.locator('.library-copy-links button', { hasText: 'Ouvrir une copie…' }).click();

    // A wrong code is refused with the panel's text, and nothing changes.
    await open.waitFor(WAIT);
    await open.locator('input[type=file]').setInputFiles(copy.path);
    await open.locator('input[type=password]').fill(shop.code);
    await open.locator('button', { hasText: 'Vérifier la copie' }).click();
    await open.locator('.copy-error').waitFor(WAIT);
    assert.equal(
      await open.locator('.copy-error').textContent(),
      'La copie n’a pas pu être préparée ou ouverte. Vérifiez le fichier, le code et l’enregistrement. Vos ouvrages restent disponibles.',
    );
  });

  test('the copy panels in English with the dark theme', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    await openPanelOf('.rail-work', '#work-panel .plan');
    await page.locator('.plan-tools button', { hasText: 'Keep a copy…' }).click();
    const keep = panel().locator('.keep-copy');
    await keep.locator('button', { hasText: 'Prepare copy' }).click();
    await keep.locator('.copy-code textarea').waitFor(WAIT);
    assert.equal(await keep.locator('.copy-warning').textContent(), 'Keep this code separately from the file. Without it, nobody can open your copy.');
    await screenshot(page, 'browser-copy-en-dark');
    await openLibrary();
    await page.locator('.library-copy-links button', { hasText: 'Open a copy…' }).click();
    const open = panel().locator('.open-copy');
    await open.locator('input[type=file]').setInputFiles(copy.path);
    await open.locator('input[type=password]').fill(copy.code);
    await open.locator('button', { hasText: 'Check copy' }).click();
    await open.locator('.copy-found-versions').waitFor(WAIT);
    assert.equal(await open.locator('.copy-found-versions').textContent(), '2 versions kept');
    await screenshot(page, 'browser-open-copy-en-dark');
  });
});
