// Authorship records in the desktop app (WebKitGTK): the recovery reader handed over by the host and
// saved through the webview's downloads, a signed manuscript and its copy; then the reader itself in
// the desktop webview, reading that copy and checking that signature.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BUILD, startDesktop, startSession, until } from './lib/desktop.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('desktop authorship records', () => {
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
  const openPlan = async () => {
    if (!(await session.js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
    await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
  };
  const openCopies = async () => {
    await openPlan();
    await session.clickXPath('//nav[@class="plan-tools"]/button[.="Garder une copie…"]');
    await wait('!!document.querySelector("#work-panel .keep-copy")', 'the copy panel');
  };
  const ifNeeded = async (label) => {
    await session.click('.copy-if-needed summary');
    await session.clickXPath(`//details[contains(@class, "copy-if-needed")]//button[.="${label}"]`);
  };
  /** The downloaded file, once the webview has written all of it. */
  const downloaded = (name) => {
    const candidates = [join(desktop.home, 'Downloads', name), join(desktop.home, name)];
    let size = -1;
    return until(() => {
      const found = candidates.find((f) => existsSync(f));
      if (!found) return null;
      const now = statSync(found).size;
      const stable = now > 0 && now === size;
      size = now;
      return stable ? found : null;
    }, 20000, name);
  };

  const saved = {};

  test('the reader, a signed manuscript and its copy are saved from the app', async () => {
    await session.click('.atelier .cm-content');
    await session.type('.atelier .cm-content', 'Le bac attend la marée.');
    await wait(`document.querySelector('.save-state').classList.contains('saved') && document.querySelector('.atelier .cm-content').textContent.includes('Le bac attend')`, 'the text saved');

    await openCopies();
    await ifNeeded('Lecteur de secours…');
    await wait('!!document.querySelector("#work-panel .reader-control")', 'the reader panel');
    await session.click('.keep-reader');
    saved.reader = await downloaded('MIRL-lecteur.html');
    await wait(`document.querySelector('.reader-control .records-status')?.textContent.startsWith('Lecteur téléchargé.')`, 'the reader saved');
    assert.ok(readFileSync(saved.reader).equals(readFileSync(join(BUILD, 'recovery', 'index.html'))), 'the installed reader, byte for byte');
    await session.screenshot('desktop-reader-control-fr');

    await openCopies();
    await ifNeeded('Signature du manuscrit');
    await session.click('.genesis-prepare');
    await wait('!!document.querySelector(".genesis-preview")', 'the signature');
    await session.click('.genesis-disclosed input');
    saved.fingerprint = await session.js('document.querySelector(".genesis-key").textContent');
    await session.screenshot('desktop-genesis-fr');
    await session.click('.genesis-save');
    saved.seal = await downloaded('manuscrit.mirlgen');
    await session.click('.genesis-manuscript-save');
    saved.manuscript = await downloaded('manuscrit.md');
    assert.equal(sha256(readFileSync(saved.manuscript)), JSON.parse(readFileSync(saved.seal, 'utf8')).manuscriptHash);

    await openCopies();
    await session.clickXPath('//section[contains(@class, "keep-copy")]//button[.="Préparer la copie"]');
    await wait('!!document.querySelector(".keep-copy .copy-code textarea")', 'the code');
    saved.code = await session.js('document.querySelector(".keep-copy .copy-code textarea").value');
    await session.click('.keep-copy .copy-stored input');
    await session.click('.keep-copy .copy-save');
    saved.archive = await downloaded('manuscrit.mirl');
  });

  test('the reader in the desktop webview reads that copy and checks that signature', async () => {
    await session.cmd('POST', '/url', { url: 'app://localhost/recovery/index.html' });
    await wait('document.documentElement.dataset.ready === "true"', 'the reader');
    await session.type('#archive-file', saved.archive);
    await session.type('#archive-code', saved.code);
    await session.click('#archive-open');
    await wait('!document.querySelector("#output").hidden && document.querySelector("#status").textContent.includes("SHA-256")', 'the copy opened');
    assert.equal(await session.js('document.querySelector("#status").textContent'), `Nouvel ouvrage — 1 repères — SHA-256 ${sha256(readFileSync(saved.archive))}`);
    assert.ok((await session.js('document.querySelector("#manuscript").value')).endsWith('### Première scène\n\nLe bac attend la marée.\n'));

    await session.type('#seal-file', saved.seal);
    await session.type('#seal-manuscript', saved.manuscript);
    await session.click('#seal-journal');
    await session.click('#seal-verify');
    await wait('document.querySelector("#seal-status").textContent.includes("Signature valide")', 'the seal verified');
    assert.deepEqual(await session.js('[...document.querySelectorAll("#seal-status p")].map((p) => p.textContent)'), [
      'Signature valide — identité non vérifiée',
      'Manuscrit: conforme',
      'Journal: conforme',
      `Clé SHA-256: ${saved.fingerprint}`,
      'Sans ancrage externe : aucune date ni genèse certifiée',
    ]);
    await session.execute('document.querySelector("#seal-status").scrollIntoView({ block: "center" })');
    await session.screenshot('desktop-reader-fr');
    await session.execute('const s = document.querySelector("#language"); s.value = "en"; s.dispatchEvent(new Event("change"));');
    assert.equal(await session.js('document.querySelector("#seal-status p").textContent'), 'Valid signature — identity not verified');
    await session.screenshot('desktop-reader-en');
  });
});
