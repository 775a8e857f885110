// Manuscript import in the desktop app (WebKitGTK): a Word file added to the open work and found
// again after a restart, a damaged one refused, a Markdown file opened as a new work.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startSession, until } from './lib/desktop.mjs';
import { pandocDocx } from '../../web/import/testing/writers.mjs';
import { DAMAGED_WORD, IMPORT_MANUSCRIPT, IMPORT_NEW_WORK } from './lib/import-fixtures.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';

describe('desktop manuscript import', () => {
  let desktop;
  let word;
  before(async () => {
    word = await pandocDocx(IMPORT_MANUSCRIPT);
    desktop = await startDesktop();
  });
  after(async () => desktop?.stop());

  const helpers = (session) => {
    const js = (expression, ...args) => session.execute(`return ${expression}`, args);
    const wait = (expression, what, ...args) => until(() => js(expression, ...args), 20000, what);
    // The native chooser cannot be driven; the file reaches the chooser's input as a chosen file would.
    const choose = (scope, name, bytes, type) =>
      session.execute(
        `const input = document.querySelector(arguments[0] + ' .import-control input[type=file]');
         const bytes = Uint8Array.from(atob(arguments[2]), (c) => c.charCodeAt(0));
         const files = new DataTransfer();
         files.items.add(new File([bytes], arguments[1], { type: arguments[3] }));
         input.files = files.files;
         input.dispatchEvent(new Event('change', { bubbles: true }));
         return null;`,
        [scope, name, Buffer.from(bytes).toString('base64'), type],
      );
    // A panel opened for the first time draws once its code has loaded: the control is waited for.
    const clickText = (css, text) =>
      until(() => session.execute(`const b = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent === arguments[1]); b?.click(); return !!b;`, [css, text]), 10000, text);
    const chapters = () => js(`[...document.querySelectorAll('#work-panel .plan-chapter-title')].map((e) => e.textContent)`);
    return { js, wait, choose, clickText, chapters };
  };

  test('a Word file added from the plan is in the work after a restart; a damaged one is refused', async () => {
    let session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      const { js, wait, choose, clickText, chapters } = helpers(session);
      await session.click('.rail-work');
      await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
      await clickText('.plan-tools button', 'Ajouter un texte…');
      await wait('!!document.querySelector("#work-panel .import-control")', 'the import panel');

      // A sound archive whose XML does not parse: this engine's parser must refuse it.
      await choose('#work-panel', 'Abîmé.docx', DAMAGED_WORD, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
      await wait('!!document.querySelector(".import-control [role=alert]")', 'the refusal');
      assert.match(await js('document.querySelector(".import-control [role=alert]").textContent'), /^Ce fichier ne peut pas être ajouté\./);

      await choose('#work-panel', 'Le Livre.docx', word, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
      await wait('!!document.querySelector(".import-dialog")', 'the dialog');
      assert.equal(await js('document.querySelector(".import-dialog .import-title").textContent'), 'Le Livre d’Élodie');
      await session.screenshot('desktop-import-dialog-fr');
      await clickText('.import-dialog button', 'Ajouter à l’ouvrage');
      await wait('!!document.querySelector("#work-panel .plan") && document.querySelector(".plan-scene.current .plan-title")?.textContent === "L’arrivée"', 'the first imported scene');
      assert.deepEqual(await chapters(), ['Chapitre I', 'Chapitre premier', 'Chapitre deux — Retour']);
      await wait('document.querySelector(".cm-content").innerText.includes("« Bonjour », dit-elle") && document.querySelector(".save-state").classList.contains("saved")', 'saved');
      await session.screenshot('desktop-import-added-fr');
    } finally {
      await session.stop();
    }
    await until(async () => (await desktop.windows()).length === 0, 10000, 'the window to go');
    session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      const { wait, chapters } = helpers(session);
      await session.click('.rail-work');
      await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
      assert.deepEqual(await chapters(), ['Chapitre I', 'Chapitre premier', 'Chapitre deux — Retour']);
    } finally {
      await session.stop();
    }
  });

  test('a Markdown file opened as a new work from the library, in English and dark', async () => {
    const session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      const { js, wait, choose, clickText, chapters } = helpers(session);
      await session.click('.rail-settings');
      await clickText('.setting-group button', 'Sombre');
      await clickText('.setting-group button', 'English');
      await session.click('.rail-library');
      await wait('!!document.querySelector(".library-panel .import-control")', 'the library');
      await choose('.library-panel', 'Carnet de route.md', new TextEncoder().encode(IMPORT_NEW_WORK), 'text/markdown');
      await wait('!!document.querySelector(".import-dialog")', 'the dialog');
      assert.equal(await js('document.querySelector(".import-dialog .import-explanation").textContent'), 'A new work will be created. Your other texts remain unchanged. No file is sent.');
      await session.execute('document.querySelector(".import-dialog").scrollIntoView(); return null;');
      await session.screenshot('desktop-import-new-en-dark');
      await clickText('.import-dialog button', 'Open this new work');
      await wait('document.querySelector(".cm-content")?.innerText.includes("Le train partit à l’aube.")', 'the new work');
      await session.click('.rail-work');
      await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
      assert.deepEqual(await chapters(), ['Départ', 'Le col']);
      await session.screenshot('desktop-import-new-work-en-dark');
      await session.click('.rail-settings');
      await clickText('.setting-group button', 'Light');
      await clickText('.setting-group button', 'Français');
    } finally {
      await session.stop();
    }
  });
});
