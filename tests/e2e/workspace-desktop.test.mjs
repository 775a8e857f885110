// The workspace in the desktop app: writing, saving, closing and finding the text again.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { sleep, startDesktop, startSession, until } from './lib/desktop.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';

describe('desktop workspace', () => {
  let desktop;
  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => desktop?.stop());

  test('first start, typing, "Enregistré", and the text after a restart', async () => {
    let session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      await session.click('.rail-library');
      await until(() => session.execute('return document.querySelectorAll(".library-panel .book").length === 3'), 20000, 'the examples');
      await session.screenshot('desktop-library-fr');
      await session.click('.rail-library');
      await session.click('.cm-content');
      await session.type('.cm-content', 'Il pleuvait sur la ville.');
      await until(() => session.execute('return document.querySelector(".save-state")?.classList.contains("saved") && document.querySelector(".cm-content").innerText.includes("Il pleuvait")'), 10000, 'saved');
      assert.equal(await session.execute('return document.querySelector(".save-state-text").textContent'), 'Enregistré');
      await session.screenshot('desktop-writing-fr');
      // Dark theme and English, as an author would switch them.
      await session.click('.rail-settings');
      // The settings draw once their code has loaded, the first time they open.
      await session.find('.setting-group button');
      await session.execute(`[...document.querySelectorAll('.setting-group button')].find((b) => b.textContent === 'Sombre').click(); return null;`);
      await session.execute(`[...document.querySelectorAll('.setting-group button')].find((b) => b.textContent === 'English').click(); return null;`);
      await sleep(300);
      await session.screenshot('desktop-settings-en-dark');
      await session.click('.rail-settings');
      await session.screenshot('desktop-writing-en-dark');
      // Back to French light for the next start.
      await session.click('.rail-settings');
      await session.execute(`[...document.querySelectorAll('.setting-group button')].find((b) => b.textContent === 'Light').click(); return null;`);
      await session.execute(`[...document.querySelectorAll('.setting-group button')].find((b) => b.textContent === 'Français').click(); return null;`);
    } finally {
      await session.stop();
    }
    await until(async () => (await desktop.windows()).length === 0, 10000, 'the first window to go');
    session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      assert.match(await session.execute('return document.querySelector(".cm-content").innerText'), /Il pleuvait sur la ville\./);
    } finally {
      await session.stop();
    }
  });

  test('keep a moment, change the text, restore the scene', async () => {
    const session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      await session.click('.rail-work');
      await session.execute(`[...document.querySelectorAll('.panel-tabs [role=tab]')].find((t) => t.textContent === 'Historique').click(); return null;`);
      await until(() => session.execute('return !!document.querySelector(".keep-moment")'), 10000, 'the history panel');
      await session.click('.keep-moment');
      await until(() => session.execute('return document.querySelectorAll(".version-item").length >= 2'), 10000, 'the kept moment');
      await session.click('.cm-content');
      await session.type('.cm-content', ' Rien ne resta.');
      await until(() => session.execute('return document.querySelector(".save-state").classList.contains("saved") && document.querySelector(".cm-content").innerText.includes("Rien ne resta")'), 10000, 'saved');
      if (!(await session.execute('return !!document.querySelector(".history-panel")'))) {
        await session.click('.rail-work');
        await session.execute(`[...document.querySelectorAll('.panel-tabs [role=tab]')].find((t) => t.textContent === 'Historique').click(); return null;`);
      }
      await session.execute('document.querySelector(".version-item").click(); return null;');
      await until(() => session.execute('return !!document.querySelector(".version-scene .restore-button")'), 15000, 'the reading');
      await session.screenshot('desktop-history-fr');
      await session.click('.version-scene .restore-button');
      await session.click('.version-confirm .restore-confirm');
      await until(() => session.execute('return !document.querySelector(".cm-content").innerText.includes("Rien ne resta")'), 15000, 'the restored text');
      assert.match(await session.execute('return document.querySelector(".cm-content").innerText'), /Il pleuvait sur la ville\./);
      await until(() => session.execute('return document.querySelector(".save-state").classList.contains("saved")'), 10000, 'saved');
    } finally {
      await session.stop();
    }
  });

  test('closing while a save is pending closes once, after the save', async () => {
    let session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      assert.equal(await session.execute('return globalThis.__MIRL_CLOSE_HANDLER_READY__ === true'), true);
      await session.click('.cm-content');
      await session.execute(`
        window.__closeEvents = 0;
        globalThis.addEventListener('MIRL_NATIVE_CLOSE', () => { window.__closeEvents += 1; });
        return null;`);
      await session.type('.cm-content', ' Le vent tournait.');
      // Two quick requests, as a double click on the close button.
      await desktop.closeWindow();
      await desktop.closeWindow();
      await until(async () => (await desktop.windows()).length === 0, 15000, 'the window to close');
    } finally {
      await session.stop();
    }
    session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      assert.match(await session.execute('return document.querySelector(".cm-content").innerText'), /Le vent tournait\./);
    } finally {
      await session.stop();
    }
  });
});
