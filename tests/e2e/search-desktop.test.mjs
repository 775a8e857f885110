// Search, replacement and version comparison in the desktop app (WebKitGTK under Xvfb).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startSession, until } from './lib/desktop.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const CONTROL = '\uE009';
const END = '\uE010';
const TEXT = 'Au loin, le phare.' + ' Le phare tourne.'.repeat(40);

describe('desktop search and comparison', () => {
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

  const wait = (expression, what, ...args) => until(() => session.js(expression, ...args), 15000, what);
  // A panel opened for the first time draws once its code has loaded: the control is waited for.
  const clickText = (css, text) =>
    until(() => session.js(`(() => { const b = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]); b?.click(); return !!b; })()`, css, text), 10000, text);
  const status = (text) => wait(`document.querySelector('.search-status')?.textContent === arguments[0]`, text, text);
  const saved = () => wait(`document.querySelector('.save-state')?.classList.contains('saved')`, 'saved');
  const withControl = (key) =>
    session.cmd('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: CONTROL }, { type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'keyUp', value: CONTROL }] }],
    });
  const ctrlF = () => withControl('f');
  const openHistory = async () => {
    if (await session.js(`!!document.querySelector('.history-panel')`)) return;
    await session.click('.rail-work');
    await clickText('.panel-tabs [role=tab]', await session.js(`document.documentElement.lang === 'en' ? 'History' : 'Historique'`));
    await wait(`!!document.querySelector('.history-panel')`, 'the history panel');
  };

  test('Ctrl+F, type, page and jump to a match', async () => {
    await session.click('.cm-content');
    await session.run(`document.querySelector('.cm-content').focus(); document.execCommand('insertText', false, arguments[0]);`, [TEXT]);
    await wait(`document.querySelector('.cm-content').innerText.includes('Au loin, le phare.')`, 'the text');
    await saved();
    await ctrlF();
    await wait(`document.activeElement?.getAttribute('type') === 'search'`, 'the search field focused');
    await session.type('.search-panel input[type=search]', 'phare');
    await status('Passages trouvés · 1–40');
    await session.screenshot('desktop-search-fr');
    await clickText('.search-pager button', 'Page suivante');
    await status('Passages trouvés · 41–41');
    await clickText('.search-pager button', 'Page précédente');
    await status('Passages trouvés · 1–40');
    await session.js(`document.querySelectorAll('.search-result')[1].click()`);
    await wait(`!document.querySelector('.search-panel') && document.getSelection()?.toString() === 'phare'`, 'the match selected in the editor');
  });

  test('replace with a preview, and undo', async () => {
    await ctrlF();
    await wait(`!!document.querySelector('.search-panel input[type=search]')`, 'the search panel');
    await session.type('.search-panel input[type=search]', 'phare');
    await status('Passages trouvés · 1–40');
    await session.click('.search-replace summary');
    await session.type('.search-replace input[type=text]', 'lanterne');
    await clickText('.search-replace button', 'Prévisualiser les remplacements');
    await wait(`document.querySelector('.replacement-preview .search-count')?.textContent === '41 · remplacements dans l’ouvrage'`, 'the preview');
    await session.screenshot('desktop-replace-preview-fr');
    await clickText('.replacement-preview button', 'Confirmer les remplacements');
    await wait(`document.querySelector('.search-replace-status')?.textContent === '41 · remplacements enregistrés'`, 'the replacement saved');
    await session.click('.panel-close');
    assert.equal(await session.js(`document.querySelector('.cm-content').innerText.includes('phare')`), false);
    await session.click('.rail-undo');
    await wait(`document.querySelector('.cm-content').innerText.includes('Au loin, le phare.') && !document.querySelector('.cm-content').innerText.includes('lanterne')`, 'the undo');
    await saved();
  });

  test('compare a kept moment with the current text', async () => {
    await openHistory();
    await session.click('.keep-moment');
    await wait(`!!document.querySelector('.version-item')`, 'the kept moment');
    await session.click('.cm-content');
    await withControl(END);
    await session.run(`document.execCommand('insertText', false, ' Fin.');`);
    await saved();
    await openHistory();
    await session.js(`document.querySelector('.version-item').click()`);
    await wait(`!!document.querySelector('.comparison-view')`, 'the reading');
    await clickText('.comparison-view button', 'Comparer au texte actuel');
    await wait(`document.querySelector('.comparison-text ins')?.textContent === ' Fin.'`, 'the comparison');
    await session.js(`document.querySelector('.comparison-view').scrollIntoView({ block: 'start' })`);
    await session.screenshot('desktop-compare-fr');
  });

  test('English and the dark theme', async () => {
    await session.click('.rail-settings');
    await clickText('.setting-group button', 'Sombre');
    await clickText('.setting-group button', 'English');
    await session.click('.cm-content');
    await ctrlF();
    await wait(`!!document.querySelector('.search-panel input[type=search]')`, 'the search panel');
    await session.type('.search-panel input[type=search]', 'tourne');
    await status('Matching passages · 1–40');
    await session.screenshot('desktop-search-en-dark');
    await openHistory();
    await session.js(`document.querySelector('.version-item').click()`);
    await wait(`!!document.querySelector('.comparison-view')`, 'the reading');
    await clickText('.comparison-view button', 'Compare with current text');
    await wait(`!!document.querySelector('.comparison-text ins')`, 'the comparison');
    await session.js(`document.querySelector('.comparison-view').scrollIntoView({ block: 'start' })`);
    await session.screenshot('desktop-compare-en-dark');
    // Back to French and the light theme for whoever starts this profile next.
    await session.click('.rail-settings');
    await clickText('.setting-group button', 'Light');
    await clickText('.setting-group button', 'Français');
  });
});
