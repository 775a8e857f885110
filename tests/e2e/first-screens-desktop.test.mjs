// The first screens in the desktop app: Escape and fullscreen with a panel open, and the line
// being typed kept clear of the floating chrome in a fullscreen window.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startSession, until } from './lib/desktop.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const ESCAPE = '\uE00C';
const F11 = '\uE03B';
const SCREEN_WIDTH = 1400;

describe('desktop first screens', () => {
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

  const fullscreen = async () => (await session.js('window.innerWidth')) === SCREEN_WIDTH;
  const panelOpen = () => session.js('!document.querySelector("#work-panel").hidden');

  test('with a panel open in fullscreen, the first Escape closes the panel, the second leaves fullscreen', async () => {
    await session.click('.cm-content');
    await session.keys(F11);
    await until(fullscreen, 5000, 'fullscreen');
    await session.click('.rail-work');
    await until(panelOpen, 5000, 'the plan');
    await session.keys(ESCAPE);
    await until(async () => !(await panelOpen()), 5000, 'the panel to close');
    // Give a wrongly sent leave command the time to land before looking.
    await session.js('new Promise((r) => setTimeout(r, 400))');
    assert.equal(await fullscreen(), true, 'still fullscreen after the first Escape');
    assert.equal(await session.js('document.querySelector(".fullscreen-toggle").getAttribute("aria-pressed")'), 'true');
    await session.keys(ESCAPE);
    await until(async () => !(await fullscreen()), 5000, 'leaving fullscreen');
  });

  test('in a fullscreen window the line being typed stays above the location bar', async () => {
    await session.click('.cm-content');
    await session.keys(F11);
    await until(fullscreen, 5000, 'fullscreen');
    const text = 'La nuit tombait sur le port et les barques rentraient une à une. '.repeat(3);
    // A long scene in one go, as a paste would bring it; then the end of it typed by keyboard.
    await session.execute(`document.querySelector('.cm-content').focus();
      document.execCommand('insertText', false, Array.from({ length: 30 }, () => arguments[0]).join('\\n'));
      return null;`, [text]);
    await session.type('.cm-content', '\uE010 Dernière ligne.');
    await until(() => session.js('document.querySelector(".cm-content").innerText.includes("Dernière ligne.")'), 5000, 'the typed end');
    // The editor scrolls the caret into view in its next measure, which a loaded machine can
    // put after the typed text shows: look until it has settled, and report where it stood.
    const place = () => session.js(`(() => {
      const caret = document.querySelector('.cm-cursor').getBoundingClientRect();
      const bar = document.querySelector('.location-bar').getBoundingClientRect();
      return { caret: caret.bottom, bar: bar.top };
    })()`);
    const seen = await until(async () => { const p = await place(); return p.caret <= p.bar && p; }, 3000, 'the caret above the location bar').catch(place);
    assert.ok(seen.caret <= seen.bar, `the caret (bottom ${seen.caret}) stays above the location bar (top ${seen.bar})`);
    await session.screenshot('desktop-fullscreen-typing-fr');
    await session.keys(F11);
    await until(async () => !(await fullscreen()), 5000, 'leaving fullscreen');
  });
});
