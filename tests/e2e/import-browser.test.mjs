// Manuscript import as an author uses it in the browser edition: a Word file added to the open
// work from the plan, a Markdown file opened as a new work from the library.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';
import { pandocDocx } from '../../web/import/testing/writers.mjs';
import { IMPORT_MANUSCRIPT, IMPORT_NEW_WORK, IMPORT_TABLE } from './lib/import-fixtures.mjs';

const WAIT = { timeout: 20000 };
const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

describe('browser edition manuscript import', () => {
  let edition;
  let page;
  let word;
  let table;
  before(async () => {
    [word, table] = await Promise.all([pandocDocx(IMPORT_MANUSCRIPT), pandocDocx(IMPORT_TABLE)]);
    edition = await startEdition();
    ({ page } = await edition.open('/'));
    await page.waitForSelector('.atelier .cm-content', WAIT);
  });
  after(async () => edition?.stop());

  const plan = () => page.locator('#work-panel .plan');
  const chapterTitles = () => plan().locator('.plan-chapter-title').allTextContents();
  const choose = (scope, name, buffer, mimeType = DOCX) =>
    page.setInputFiles(`${scope} .import-control input[type=file]`, { name, mimeType, buffer: Buffer.from(buffer) });
  const openImportPanel = async (label) => {
    if (!(await plan().isVisible())) await page.click('.rail-work');
    await page.click(`.plan-tools button:has-text("${label}")`);
    await page.waitForSelector('#work-panel.panel-import .import-control', WAIT);
  };
  const saved = () => page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved'), null, WAIT);

  test('a Word file added from the plan: the draft is shown, confirmed, and its scenes are there after a reload', async () => {
    await openImportPanel('Ajouter un texte…');
    await choose('#work-panel', 'Le Livre.docx', word);
    const dialog = page.locator('.import-dialog');
    await dialog.waitFor(WAIT);
    assert.equal(await dialog.locator('.import-title').textContent(), 'Le Livre d’Élodie');
    assert.deepEqual(await dialog.locator('.import-outline > li > strong').allTextContents(), ['Chapitre premier', 'Chapitre deux — Retour']);
    assert.match(await dialog.locator('.import-note').textContent(), /^Seuls le texte du corps et les titres sont repris\./);
    await screenshot(page, 'browser-import-dialog-fr');

    // Cancel, then the same file again: the chooser was cleared, so the choice counts.
    await dialog.locator('button:has-text("Annuler")').click();
    await dialog.waitFor({ state: 'detached', ...WAIT });
    await choose('#work-panel', 'Le Livre.docx', word);
    await dialog.waitFor(WAIT);
    await dialog.locator('button:has-text("Ajouter à l’ouvrage")').click();

    await plan().waitFor(WAIT);
    assert.deepEqual(await chapterTitles(), ['Chapitre I', 'Chapitre premier', 'Chapitre deux — Retour']);
    assert.equal(await plan().locator('.plan-scene.current .plan-title').textContent(), 'L’arrivée');
    await page.waitForFunction(() => document.querySelector('.cm-content')?.innerText.includes('« Bonjour », dit-elle'), null, WAIT);
    await saved();
    await screenshot(page, 'browser-import-added-fr');

    await page.reload();
    await page.waitForSelector('.atelier .cm-content', WAIT);
    await page.click('.rail-work');
    await plan().waitFor(WAIT);
    assert.deepEqual(await chapterTitles(), ['Chapitre I', 'Chapitre premier', 'Chapitre deux — Retour']);
    await plan().locator('.plan-scene .plan-title', { hasText: 'Matin' }).click();
    await page.waitForFunction(() => document.querySelector('.cm-content')?.innerText.includes('Dernier paragraphe'), null, WAIT);
  });

  test('a Word file holding a table is refused with its message and nothing changes', async () => {
    await openImportPanel('Ajouter un texte…');
    await choose('#work-panel', 'Tableau.docx', table);
    const alert = page.locator('.import-control [role=alert]');
    await alert.waitFor(WAIT);
    assert.match(await alert.textContent(), /^Ce document Word contient des éléments non pris en charge : images, tableaux, notes/);
    await screenshot(page, 'browser-import-refused-fr');
    await page.click('.rail-work');
    await plan().waitFor(WAIT);
    assert.deepEqual(await chapterTitles(), ['Chapitre I', 'Chapitre premier', 'Chapitre deux — Retour']);
  });

  test('English and the dark theme', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("Sombre")');
    await page.click('.setting-group button:has-text("English")');
    await openImportPanel('Add text…');
    await choose('#work-panel', 'Notes.md', new TextEncoder().encode(IMPORT_NEW_WORK), 'text/markdown');
    const dialog = page.locator('.import-dialog');
    await dialog.waitFor(WAIT);
    assert.equal(await dialog.locator('.import-explanation').textContent(), 'These chapters and scenes will be added to this work. Current text will be kept. No file is uploaded.');
    await screenshot(page, 'browser-import-dialog-en-dark');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', ...WAIT });
    // The control gives the focus back on the next frame, once the dialog is gone.
    await page.waitForFunction(() => document.activeElement?.textContent === 'Add text…', null, WAIT);
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("Light")');
    await page.click('.setting-group button:has-text("Français")');
    await page.click('.rail-settings');
  });

  test('a Markdown file imported as a new work from the library', async () => {
    await page.click('.rail-library');
    await page.waitForSelector('.library-panel', WAIT);
    await choose('.library-panel', 'Carnet de route.md', new TextEncoder().encode(IMPORT_NEW_WORK), 'text/markdown');
    const dialog = page.locator('.import-dialog');
    await dialog.waitFor(WAIT);
    assert.equal(await dialog.locator('h4').textContent(), 'Importer un ouvrage…');
    assert.equal(await dialog.locator('.import-title').textContent(), 'Carnet de route');
    await screenshot(page, 'browser-import-new-fr');
    await dialog.locator('button:has-text("Ouvrir ce nouvel ouvrage")').click();
    await page.waitForFunction(() => document.querySelector('.cm-content')?.innerText.includes('Le train partit à l’aube.'), null, WAIT);
    await page.click('.rail-library');
    await page.waitForSelector('.library-panel', WAIT);
    await page.locator('.book.active .book-title', { hasText: 'Carnet de route' }).waitFor(WAIT);
    await page.click('.rail-work');
    await plan().waitFor(WAIT);
    assert.deepEqual(await chapterTitles(), ['Départ', 'Le col']);
    await screenshot(page, 'browser-import-new-work-fr');
  });
});
