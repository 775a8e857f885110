// The assistant panel in the desktop app: the author signs in against the provider stand-in
// (the test build notes the address it would open in the browser, and the test plays the
// browser), checks the assistant, asks for a review of a selected passage, keeps two of three
// changes and confirms; a change to the work withdraws an open proposal.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startProvider } from '../stand-ins/provider.mjs';
import { KEPT_FIRST_AND_THIRD, proposalReply, SCENE } from './lib/assistance.mjs';
import { startDesktop, startSession, until } from './lib/desktop.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const CONTROL = '\uE009';
const SHIFT = '\uE008';
const HOME = '\uE011';
const END = '\uE010';

describe('the assistant panel in the desktop app', () => {
  let desktop;
  let provider;
  let session;
  let opened;

  before(async () => {
    provider = await startProvider({ reply: proposalReply });
    desktop = await startDesktop();
    opened = join(desktop.home, 'opened-addresses');
    session = await startSession(desktop, { ...provider.env, MIRL_TEST_OPENED_ADDRESSES: opened }, { ready: workspaceReady });
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
    await provider?.close();
  });

  const wait = (expression, what, ...args) => until(() => session.js(expression, ...args), 20000, what);
  const panelText = () => session.js(`document.querySelector('.assistance-panel')?.textContent ?? ''`);
  const waitText = (text) => wait(`document.querySelector('.assistance-panel')?.textContent.includes(arguments[0])`, text, text);
  // A panel opened for the first time draws once its code has loaded: the control is waited for.
  const clickText = (css, text) =>
    until(
      () => session.js(`(() => { const b = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]); if (b) b.click(); return !!b; })()`, css, text),
      10000,
      `${css} "${text}"`,
    );
  const tick = (text) => clickText('.assistance-panel label', text);
  const keys = (...values) =>
    session.cmd('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [...values.map((value) => ({ type: 'keyDown', value })), ...values.reverse().map((value) => ({ type: 'keyUp', value }))] }],
    });
  const saved = () => wait(`document.querySelector('.save-state')?.classList.contains('saved')`, 'saved');
  const sceneText = () => session.js(`[...document.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\\n')`);
  const openAssistant = async (tab = 'Assistant') => {
    if (await session.js(`!!document.querySelector('.assistance-panel')`)) return;
    await session.click('.rail-settings');
    await clickText('.panel-tabs [role=tab]', tab);
    await wait(`!!document.querySelector('.assistance-panel')`, 'the assistant panel');
  };
  // Screenshots start at the step's heading (or `css`), scrolled to the top of the panel.
  const shot = async (name, css = '.assistance-request .panel-section-title') => {
    await session.js(
      `(() => { const p = document.getElementById('work-panel'); const h = document.querySelector(arguments[0]); if (p && h) p.scrollTop += h.getBoundingClientRect().top - p.getBoundingClientRect().top - 8; return true; })()`,
      css,
    );
    await session.screenshot(name);
  };

  test('signs in against the stand-in and checks the assistant', async () => {
    await session.click('.cm-content');
    await session.run(`document.querySelector('.cm-content').focus(); document.execCommand('insertText', false, arguments[0]);`, [SCENE]);
    await wait(`document.querySelectorAll('.cm-line').length === 2`, 'the scene');
    await saved();
    // The passage: the second line, selected before the panel opens.
    await keys(CONTROL, END);
    await keys(SHIFT, HOME);
    await openAssistant();
    await waitText('Continuer avec ChatGPT');
    await session.screenshot('desktop-assistance-signin-fr');
    await clickText('.assistance-connection button', 'Continuer avec ChatGPT');
    await waitText('Autorisation en cours dans ChatGPT.');
    await session.screenshot('desktop-assistance-authorizing-fr');
    const addresses = existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : [];
    assert.equal(addresses.length, 1);
    assert.equal((await provider.approve(addresses[0])).status, 200);
    // Back from the browser: the window gains focus again.
    await session.js(`window.dispatchEvent(new Event('focus')) || true`);
    await waitText('autrice@example.test');
    await clickText('.assistance-connection button', 'Vérifier mon assistant');
    await waitText('Je suis votre assistant. Je suis connecté.');
    await session.screenshot('desktop-assistance-connected-fr');
  });

  test('reviews a selected passage, keeps two of three changes, and the undo restores', async () => {
    await tick('Passage sélectionné');
    await clickText('.assistance-form button', 'Voir ce qui sera envoyé');
    await wait(`!!document.querySelector('.assistance-preview')`, 'the preview');
    const parts = await session.js(`[...document.querySelectorAll('.assistance-part .assistance-text')].map((e) => e.textContent)`);
    assert.deepEqual(parts, ['Elle marche vers le lac, lentement, sans se retourner.']);
    await shot('desktop-assistance-preview-fr');
    assert.equal(await session.js(`[...document.querySelectorAll('.assistance-preview button')].find((b) => b.textContent === 'Envoyer cette demande').disabled`), true);
    await tick('J’autorise l’envoi de ma demande et des passages et fiches affichés à mon assistant. (ChatGPT)');
    await clickText('.assistance-preview button', 'Envoyer cette demande');
    await wait(`!!document.querySelector('.assistance-review')`, 'the review');
    assert.match(await panelText(), /Changement 1 sur 3/);
    assert.match(await panelText(), /Le rythme ralentit à dessein/);
    await tick('Retenir ce changement');
    await shot('desktop-assistance-review-fr');
    await shot('desktop-assistance-review-edit-fr', '.assistance-edit');
    await clickText('.assistance-review button', 'Suivant');
    await clickText('.assistance-review button', 'Suivant');
    await tick('Retenir ce changement');
    await clickText('.assistance-review button', 'Appliquer les changements retenus…');
    await waitText('La version précédente restera dans l’historique.');
    await shot('desktop-assistance-confirm-fr', '.assistance-edit');
    await clickText('.assistance-confirm button', 'Confirmer les changements');
    await waitText('Changements enregistrés.');
    await shot('desktop-assistance-applied-fr');
    assert.equal(await sceneText(), KEPT_FIRST_AND_THIRD);

    await session.click('.rail-work');
    await clickText('.panel-tabs [role=tab]', 'Historique');
    await wait(`!!document.querySelector('.version-item')`, 'the versions');
    const labels = await session.js(`[...document.querySelectorAll('.version-item')].map((e) => e.textContent)`);
    assert.equal(labels.filter((l) => l.includes('Avant proposition')).length, 1, labels.join(' | '));
    await session.click('.rail-undo');
    await wait(`[...document.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\\n') === arguments[0]`, 'the undo', SCENE);
    await saved();
  });

  test('a change to the work withdraws an open proposal', async () => {
    await openAssistant();
    await tick('Scène entière');
    await clickText('.assistance-form button', 'Voir ce qui sera envoyé');
    await wait(`!!document.querySelector('.assistance-preview')`, 'the preview');
    await tick('J’autorise l’envoi de ma demande et des passages et fiches affichés à mon assistant. (ChatGPT)');
    await clickText('.assistance-preview button', 'Envoyer cette demande');
    await wait(`!!document.querySelector('.assistance-review')`, 'the review');
    // The review is a pending action: a click in the text leaves the panel open.
    await session.click('.cm-content');
    await session.run(`document.execCommand('insertText', false, '!');`);
    await waitText('L’ouvrage a changé. Préparez une nouvelle demande avec son texte actuel.');
    assert.equal(await session.js(`!!document.querySelector('.assistance-review')`), false);
    assert.equal((await sceneText()).replace('!', ''), SCENE);
    await shot('desktop-assistance-withdrawn-fr');
  });

  test('English and the dark theme', async () => {
    await session.click('.rail-settings');
    await clickText('.setting-group button', 'Sombre');
    await clickText('.setting-group button', 'English');
    await clickText('.panel-tabs [role=tab]', 'Assistant');
    await wait(`!!document.querySelector('.assistance-panel')`, 'the assistant panel');
    await session.screenshot('desktop-assistance-connected-en-dark');
    await clickText('.assistance-form button', 'See what will be sent');
    await wait(`!!document.querySelector('.assistance-preview')`, 'the preview');
    await shot('desktop-assistance-preview-en-dark');
    await tick('I allow my request and the passages and cards shown to be sent to my assistant. (ChatGPT)');
    await clickText('.assistance-preview button', 'Send this request');
    await wait(`!!document.querySelector('.assistance-review')`, 'the review');
    await tick('Keep this change');
    await shot('desktop-assistance-review-en-dark');
    await session.click('.rail-settings');
    await clickText('.setting-group button', 'Light');
    await clickText('.setting-group button', 'Français');
  });
});
