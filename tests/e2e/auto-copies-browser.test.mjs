// Automatic copies in the browser edition through Chromium's folder access. The test answers the
// folder picker with a real directory handle (the origin's private folder) and can make that folder
// refuse access, fail or hold a write, or hold the reading of a destination, to reach and draw
// every state of the section, in French and in English with the dark theme.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';
import { tempFolder } from './lib/files.mjs';

const WAIT = { timeout: 20000 };
// A copy follows 15 s of quiet; the wait leaves room for a loaded machine.
const COPY_WAIT = { timeout: 45000 };

/** Runs before the page: the picker hook and the switches the test turns on the folder. */
function folderHooks() {
  const hooks = { permission: null, failWrite: false, hold: null };
  Object.defineProperty(window, '__copyHooks', { value: hooks });
  window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('copies', { create: true });
  const query = FileSystemHandle.prototype.queryPermission;
  FileSystemHandle.prototype.queryPermission = function (options) {
    return hooks.permission ? Promise.resolve(hooks.permission) : query.call(this, options);
  };
  const ask = FileSystemHandle.prototype.requestPermission;
  FileSystemHandle.prototype.requestPermission = function (options) {
    hooks.permission = null;
    return ask.call(this, options);
  };
  const writable = FileSystemFileHandle.prototype.createWritable;
  FileSystemFileHandle.prototype.createWritable = async function (options) {
    if (hooks.hold) await hooks.hold;
    if (hooks.failWrite) throw new DOMException('The disk is full.', 'QuotaExceededError');
    return writable.call(this, options);
  };
  hooks.holdWrites = () => {
    hooks.hold = new Promise((resolve) => (hooks.release = () => ((hooks.hold = null), resolve())));
  };
  // Reading a destination is held after a reload while the test asks for it.
  const decrypt = SubtleCrypto.prototype.decrypt;
  SubtleCrypto.prototype.decrypt = function (algorithm, key, data) {
    const result = decrypt.call(this, algorithm, key, data);
    const purpose = algorithm?.additionalData ? new TextDecoder().decode(algorithm.additionalData) : '';
    if (!purpose.startsWith('MIRL/copy-destination/v1/') || !sessionStorage.getItem('hold-destination')) return result;
    sessionStorage.removeItem('hold-destination');
    return new Promise((resolve) => (hooks.releaseDestination = resolve)).then(() => result);
  };
}

describe('browser edition automatic copies', () => {
  let edition;
  let page;
  let errors;
  let files;
  before(async () => {
    files = tempFolder('auto-copies-browser');
    edition = await startEdition();
    ({ page, errors } = await edition.open('/', { init: folderHooks }));
    await page.waitForSelector('.atelier .cm-content', WAIT);
  });
  after(async () => {
    await edition?.stop();
    files?.remove();
  });

  const section = () => page.locator('#work-panel .auto-copy');
  const status = () => page.locator('#work-panel .auto-copy-status');
  const hooks = (body) => page.evaluate(body);
  const statusStarts = (text, wait = WAIT) =>
    page.waitForFunction((t) => document.querySelector('#work-panel .auto-copy-status')?.textContent.startsWith(t), text, wait);
  const shot = (state, suffix) => screenshot(page, `browser-auto-copy-${state}-${suffix}`);
  /** The copy files in the picked folder, with their bytes in base64. */
  const copyFiles = () =>
    page.evaluate(async () => {
      const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('copies');
      const out = {};
      for await (const [name, handle] of dir.entries()) {
        const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
        let text = '';
        for (const b of bytes) text += String.fromCharCode(b);
        out[name] = btoa(text);
      }
      return out;
    });
  const openCopies = async (label) => {
    if (await page.locator('#work-panel .keep-copy').isVisible()) return;
    if (!(await page.locator('#work-panel .plan').isVisible())) await page.click('.rail-work');
    await page.locator('.plan-tools button', { hasText: label }).click();
    await page.locator('#work-panel .keep-copy').waitFor(WAIT);
  };
  /** Types at the end of the scene without closing the panel. */
  const typeAtEnd = async (text) => {
    await page.evaluate((t) => {
      const content = document.querySelector('.atelier .cm-content');
      content.focus();
      const range = document.createRange();
      range.selectNodeContents(content);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      document.execCommand('insertText', false, t);
    }, text);
    await page.waitForSelector('.save-state.saved', WAIT);
  };
  const prepareArchive = async (prepare, stored) => {
    const keep = page.locator('#work-panel .keep-copy');
    await keep.locator('button', { hasText: prepare }).click();
    await keep.locator('.copy-code textarea').waitFor(WAIT);
    await keep.locator('.copy-stored input').check();
    assert.equal(await keep.locator('.copy-stored').textContent(), stored);
    return keep.locator('.copy-code textarea').inputValue();
  };
  /** Reloads with the destination's reading held, shows "loading", then lets it finish. */
  const loadingShot = async (label, loadingText, suffix) => {
    await page.evaluate(() => sessionStorage.setItem('hold-destination', '1'));
    await page.reload();
    await page.waitForSelector('.atelier .cm-content', WAIT);
    await openCopies(label);
    assert.equal(await status().textContent(), loadingText);
    await shot('loading', suffix);
    await hooks(() => window.__copyHooks.releaseDestination());
  };

  let code;
  let firstCopy;

  test('every state in French: a folder chosen, copies A then B, held, refused, failed and recovered', async () => {
    await page.click('.atelier .cm-content');
    await page.keyboard.type('La digue tient bon.');
    await page.waitForSelector('.save-state.saved', WAIT);
    await openCopies('Garder une copie…');
    code = await prepareArchive('Préparer la copie', 'J’ai conservé le code séparément');
    assert.equal(await section().locator('.auto-copy-note').textContent(), 'Une copie chiffrée sera actualisée pendant que cet ouvrage est ouvert. La copie précédente reste disponible. Le code reste séparé des fichiers.');
    await shot('off', 'fr');

    await section().locator('button', { hasText: 'Choisir un dossier…' }).click();
    await statusStarts('Copie actualisée · Dernière copie : ');
    assert.equal(await section().locator('.auto-copy-folder').textContent(), 'copies');
    await shot('ready', 'fr');
    const first = await copyFiles();
    const names = Object.keys(first);
    assert.equal(names.length, 1);
    assert.match(names[0], /^Mirl-[0-9a-f-]{36}-A\.mirl$/);
    firstCopy = join(files.path, 'first.mirl');
    await writeFile(firstCopy, Buffer.from(first[names[0]], 'base64'));

    await typeAtEnd(' La mer recule.');
    await statusStarts('Copie à actualiser · Dernière copie : ');
    await shot('pending', 'fr');
    await hooks(() => window.__copyHooks.holdWrites());
    await statusStarts('Actualisation de la copie…', COPY_WAIT);
    assert.equal(await section().locator('button', { hasText: 'Ne plus actualiser' }).isDisabled(), true);
    await shot('writing', 'fr');
    await hooks(() => window.__copyHooks.release());
    await statusStarts('Copie actualisée');
    assert.deepEqual(Object.keys(await copyFiles()).map((n) => n.slice(-7)).sort(), ['-A.mirl', '-B.mirl']);

    await hooks(() => (window.__copyHooks.failWrite = true));
    await typeAtEnd(' Le vent tourne.');
    await statusStarts('La copie n’a pas pu être actualisée. Votre texte reste dans Mirl.', COPY_WAIT);
    await shot('failed', 'fr');
    // Retried while the folder is no longer allowed: the author is asked again.
    await hooks(() => ((window.__copyHooks.failWrite = false), (window.__copyHooks.permission = 'prompt')));
    await section().locator('button', { hasText: 'Réessayer' }).click();
    await statusStarts('Le dossier n’est pas accessible.');
    assert.deepEqual(await section().locator('button').allTextContents(), ['Autoriser le dossier', 'Choisir un autre dossier…', 'Ne plus actualiser']);
    await shot('permission', 'fr');
    const beforeAllow = await copyFiles();
    await section().locator('button', { hasText: 'Autoriser le dossier' }).click();
    await statusStarts('Copie actualisée');
    const afterAllow = await copyFiles();
    const a = Object.keys(afterAllow).find((n) => n.endsWith('-A.mirl'));
    assert.notEqual(afterAllow[a], beforeAllow[a], 'the copy after B went to A again');

    await loadingShot('Garder une copie…', 'Recherche du dossier…', 'fr');
    await statusStarts('Copie à actualiser');
    assert.deepEqual(errors, []);
  });

  test('every state in English with the dark theme, and stopping leaves the files', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    await openCopies('Keep a copy…');
    await statusStarts('Copy awaiting update · Last copy : ');
    await shot('pending', 'en-dark');

    await hooks(() => (window.__copyHooks.failWrite = true));
    await statusStarts('The copy could not be updated. Your text remains in Mirl.', COPY_WAIT);
    await shot('failed', 'en-dark');
    await hooks(() => ((window.__copyHooks.failWrite = false), (window.__copyHooks.permission = 'prompt')));
    await section().locator('button', { hasText: 'Retry' }).click();
    await statusStarts('The folder is not accessible.');
    await shot('permission', 'en-dark');
    await hooks(() => window.__copyHooks.holdWrites());
    await section().locator('button', { hasText: 'Allow folder access' }).click();
    await statusStarts('Updating your copy…');
    await shot('writing', 'en-dark');
    await hooks(() => window.__copyHooks.release());
    await statusStarts('Copy updated · Last copy : ');
    await section().locator('.auto-copy-code summary').click();
    assert.equal(await section().locator('.auto-copy-code textarea').inputValue(), code, 'every copy is sealed with the code first shown');
    await shot('ready', 'en-dark');

    await loadingShot('Keep a copy…', 'Looking for the folder…', 'en-dark');
    await statusStarts('Copy awaiting update');

    const kept = Object.keys(await copyFiles()).sort();
    await section().locator('button', { hasText: 'Stop updating' }).click();
    await section().locator('.auto-copy-folder').waitFor({ state: 'detached', ...WAIT });
    assert.deepEqual(Object.keys(await copyFiles()).sort(), kept, 'the files already written stay');
    await prepareArchive('Prepare copy', 'I have stored the code separately');
    assert.equal(await section().locator('button', { hasText: 'Choose a folder…' }).isDisabled(), false);
    await shot('off', 'en-dark');
    assert.deepEqual(errors, []);
  });

  test('the first copy opens with its code in a fresh profile and holds the text typed before it', async () => {
    const other = await edition.open('/');
    const p = other.page;
    await p.waitForSelector('.atelier .cm-content', WAIT);
    await p.click('.rail-library');
    await p.locator('.library-copy-links button', { hasText: 'Ouvrir une copie…' }).click();
    const open = p.locator('#work-panel .open-copy');
    await open.locator('input[type=file]').setInputFiles(firstCopy);
    await open.locator('input[type=password]').fill(code);
    await open.locator('button', { hasText: 'Vérifier la copie' }).click();
    await open.locator('.copy-found-title').waitFor(WAIT);
    await open.locator('button', { hasText: 'Ajouter à la bibliothèque' }).click();
    await p.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Nouvel ouvrage', null, WAIT);
    await p.waitForFunction(() => document.querySelector('.atelier .cm-content')?.textContent.includes('La digue tient bon.'), null, WAIT);
    assert.equal((await p.locator('.atelier .cm-content').textContent()).includes('La mer recule.'), false);
    assert.deepEqual(other.errors, []);
  });
});
