// Automatic copies in the desktop app (WebKitGTK; the test build answers the folder chooser with a
// fixed folder): copies A then B land and open with their code in a fresh profile; a folder that
// refuses writes shows the failure and recovers; closing during a copy keeps the text and leaves
// no partial file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startSession, until } from './lib/desktop.mjs';
import { tempFolder } from './lib/files.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const COPY = /^Mirl-[0-9a-f]{64}-([AB])\.mirl$/;
// A copy follows 15 s of quiet; the wait leaves room for a loaded machine.
const COPY_WAIT = 45000;

/** Makes a folder refuse new files, as a read-only disk does; false when this machine cannot. */
function lockFolder(path, locked) {
  if (process.getuid?.() === 0) {
    // Permission bits do not stop root; the immutable attribute does.
    return spawnSync('chattr', [locked ? '+i' : '-i', path]).status === 0;
  }
  spawnSync('chmod', [locked ? '0500' : '0700', path]);
  return true;
}

/** Drives one desktop app session; the helpers read and click what an author sees. */
function driver(session) {
  const js = (expression, ...args) => session.execute(`return ${expression}`, args);
  const wait = (expression, what, ms = 20000) => until(() => js(expression), ms, what);
  const clickXPath = async (xpath) => {
    const el = await session.cmd('POST', '/element', { using: 'xpath', value: xpath });
    await session.cmd('POST', `/element/${Object.values(el)[0]}/click`, {});
  };
  const button = (within, text) => clickXPath(`//*[contains(concat(' ', @class, ' '), ' ${within} ')]//button[.="${text}"]`);
  const status = () => js('document.querySelector(".auto-copy-status")?.textContent ?? null');
  return {
    js,
    wait,
    clickXPath,
    button,
    status,
    async openLibrary() {
      if (!(await js('!!document.querySelector("#work-panel .library-panel")'))) await session.click('.rail-library');
      await wait('!!document.querySelector("#work-panel .library-panel")', 'the library');
    },
    async openCopies() {
      if (await js('!!document.querySelector("#work-panel .keep-copy")')) return;
      if (!(await js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
      await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
      await clickXPath('//nav[@class="plan-tools"]/button[.="Garder une copie…"]');
      await wait('!!document.querySelector("#work-panel .keep-copy")', 'the copy panel');
    },
    /** Types at the end of the scene through the editor, without closing the panel. */
    async typeAtEnd(text, ms = 20000, { revealEnd = false } = {}) {
      await session.run(
        `const content = document.querySelector('.atelier .cm-content');
         content.focus();
         const range = document.createRange();
         range.selectNodeContents(content);
         range.collapse(false);
         getSelection().removeAllRanges();
         getSelection().addRange(range);
         document.execCommand('insertText', false, args[0]);`,
        [text],
      );
      const end = JSON.stringify(text.slice(-20));
      if (revealEnd) {
        // One very long line is drawn only around what is in view, and on a loaded machine the view
        // may not have followed the caret yet: once saved, bring the end into view as an author would.
        await wait(`document.querySelector('.save-state')?.classList.contains('saved')`, 'the text saved', ms);
        await session.type('.atelier .cm-content', '\uE009\uE010\uE000');
      }
      await wait(`document.querySelector('.save-state')?.classList.contains('saved') && document.querySelector('.atelier .cm-content').textContent.includes(${end})`, 'the text saved', ms).catch(async (error) => {
        // Say which half is missing: the save, or the text at the end of the editor.
        const seen = await js(
          `({ state: document.querySelector('.save-state')?.className, title: document.querySelector('.save-state')?.title, shown: document.querySelector('.atelier .cm-content').textContent.length, end: document.querySelector('.atelier .cm-content').textContent.includes(${end}) })`,
        );
        throw new Error(`${error.message}: ${JSON.stringify(seen)}`, { cause: error });
      });
    },
    /** Opens a copy file with its code through "Ouvrir une copie" and adds it to the library. */
    async openCopy(path, code, expected) {
      await this.openLibrary();
      await button('library-copy-links', 'Ouvrir une copie…');
      await wait('!!document.querySelector("#work-panel .open-copy")', 'the open panel');
      await session.type('.open-copy input[type=file]', path);
      await session.type('.open-copy input[type=password]', code);
      await button('open-copy', 'Vérifier la copie');
      await wait('!!document.querySelector(".copy-found-title")', 'the checked copy');
      await button('copy-found', 'Ajouter à la bibliothèque');
      await wait(`document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Nouvel ouvrage'`, 'the copy opened');
      await wait(`document.querySelector(".atelier .cm-content")?.textContent.includes(${JSON.stringify(expected)})`, 'its text');
      return js('document.querySelector(".atelier .cm-content").textContent');
    },
  };
}

describe('desktop automatic copies', () => {
  let desktop;
  let session;
  let folder;
  let app;
  let code;
  const copies = () => readdirSync(folder.path).sort();
  const slotFile = (slot) => copies().find((name) => COPY.exec(name)?.[1] === slot);

  before(async () => {
    desktop = await startDesktop();
    folder = tempFolder('auto-copies');
    session = await startSession(desktop, { MIRL_TEST_COPY_FOLDER: folder.path }, { ready: workspaceReady });
    app = driver(session);
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
    if (folder) lockFolder(folder.path, false);
    folder?.remove();
  });

  test('copies A then B land in the chosen folder and each opens in a fresh profile with the text typed before it', async () => {
    await session.click('.atelier .cm-content');
    await app.typeAtEnd(' Premier passage du bac.');
    await app.openCopies();
    await app.button('keep-copy', 'Préparer la copie');
    await app.wait('!!document.querySelector(".keep-copy .copy-code textarea")', 'the code');
    code = await app.js('document.querySelector(".keep-copy .copy-code textarea").value');
    assert.equal(await app.js('document.querySelector(".auto-copy-choose").disabled'), true, 'a folder is offered only once the code is stored');
    await session.click('.keep-copy .copy-stored input');
    await session.screenshot('desktop-auto-copy-off-fr');
    await session.click('.auto-copy-choose');
    await until(async () => (await app.status())?.startsWith('Copie actualisée · Dernière copie : '), COPY_WAIT, 'the first copy');
    assert.equal(await app.js('document.querySelector(".auto-copy-folder").textContent'), folder.path.split('/').pop());
    await session.screenshot('desktop-auto-copy-ready-fr');
    const a = slotFile('A');
    assert.ok(a, `slot A in ${copies()}`);
    assert.deepEqual(copies(), [a], 'one copy, no temporary file');
    // The destination's key is kept only wrapped under the device key, like every local key here.
    const stored = await session.run(
      `const db = await new Promise((resolve, reject) => {
         const r = indexedDB.open('mirl-copy-destinations-v1');
         r.onsuccess = () => resolve(r.result);
         r.onerror = () => reject(r.error);
       });
       const all = (store) => new Promise((resolve) => {
         const tx = db.transaction(store);
         const keys = tx.objectStore(store).getAllKeys();
         const values = tx.objectStore(store).getAll();
         tx.oncomplete = () => resolve([keys.result, values.result]);
       });
       const [keys, values] = await all('metadata');
       const [, records] = await all('destinations');
       db.close();
       return { keys, crypto: values.some((v) => v instanceof CryptoKey), records: records.map((r) => Object.keys(r).sort().join()) };`,
    );
    assert.deepEqual(stored, { ok: true, value: { keys: ['wrapped-key'], crypto: false, records: ['ciphertext,directory,iv'] } });

    await app.typeAtEnd(' Second passage.');
    await until(async () => (await app.status())?.startsWith('Copie à actualiser · Dernière copie : '), 10000, 'the copy awaiting its update');
    await session.screenshot('desktop-auto-copy-pending-fr');
    await until(() => slotFile('B'), COPY_WAIT, 'the second copy');
    await until(async () => (await app.status())?.startsWith('Copie actualisée'), COPY_WAIT, 'the second copy recorded');
    const b = slotFile('B');
    assert.equal(a.slice(0, -7), b.slice(0, -7), 'both slots of one grant');

    // A fresh profile opens each copy with the code through the app's own panel.
    const fresh = await startDesktop();
    const other = await startSession(fresh, {}, { ready: workspaceReady });
    try {
      const reader = driver(other);
      const textA = await reader.openCopy(join(folder.path, a), code, 'Premier passage du bac.');
      assert.ok(textA.includes('Premier passage du bac.') && !textA.includes('Second passage.'), textA);
      const textB = await reader.openCopy(join(folder.path, b), code, 'Second passage.');
      assert.ok(textB.includes('Premier passage du bac. Second passage.'), textB);
    } finally {
      await other.stop();
      await fresh.stop();
    }
  });

  test('a folder that refuses the copy shows the failure and "Réessayer"; once writable, retrying lands a copy', async (t) => {
    if (!lockFolder(folder.path, true)) return t.skip('this machine cannot make a folder refuse new files');
    const before = statSync(join(folder.path, slotFile('A'))).mtimeMs;
    try {
      await app.typeAtEnd(' Troisième passage.');
      await until(async () => (await app.status())?.startsWith('La copie n’a pas pu être actualisée. Votre texte reste dans Mirl. · '), COPY_WAIT, 'the failure');
      const labels = await app.js('[...document.querySelectorAll(".auto-copy button")].map((b) => b.textContent)');
      assert.deepEqual(labels, ['Réessayer', 'Choisir un autre dossier…', 'Ne plus actualiser']);
      await session.screenshot('desktop-auto-copy-failed-fr');
    } finally {
      lockFolder(folder.path, false);
    }
    await app.button('auto-copy', 'Réessayer');
    await until(async () => (await app.status())?.startsWith('Copie actualisée'), COPY_WAIT, 'the copy after the retry');
    assert.ok(statSync(join(folder.path, slotFile('A'))).mtimeMs > before, 'the retry wrote slot A again, after B');
    assert.equal(copies().length, 2);
  });

  test('closing the window while a copy is written keeps the text and leaves no partial file', async () => {
    // A large scene makes the copy last long enough to close the window in the middle of it.
    const marker = ` Fin du grand passage ${Date.now()}.`;
    const big = 'Le fleuve charrie des glaces et des branches. '.repeat(40000) + marker;
    // Saving nearly two million characters takes a while on a loaded machine.
    await app.typeAtEnd(big, 90000, { revealEnd: true });
    await until(async () => (await app.status())?.startsWith('Actualisation de la copie…'), COPY_WAIT, 'a copy being written');
    await desktop.closeWindow();
    await until(async () => (await desktop.windows()).length === 0, 30000, 'the window to close');
    await session.stop();
    const left = copies();
    assert.ok(left.every((name) => COPY.test(name)), `only whole copies stay: ${left}`);
    for (const name of left) assert.ok(statSync(join(folder.path, name)).size > 40);

    session = await startSession(desktop, { MIRL_TEST_COPY_FOLDER: folder.path }, { ready: workspaceReady });
    app = driver(session);
    // The editor draws only what is in view: go to the end of the scene first (Control+End).
    await session.type('.atelier .cm-content', '\uE009\uE010\uE000');
    await app.wait(`document.querySelector('.atelier .cm-content').textContent.includes(${JSON.stringify(marker.trim())})`, 'the text after the restart');
  });
});
