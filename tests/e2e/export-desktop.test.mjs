// Exporting the screenplay example from the export panel of the desktop app (WebKitGTK), its
// files landing in the download folder, and its reading copy read in the workshop.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startSession, until } from './lib/desktop.mjs';
import { expectedScreenplayFiles } from './lib/export-expected.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';

describe('desktop document export', () => {
  let desktop;
  let session;
  let expected;
  before(async () => {
    expected = { fr: await expectedScreenplayFiles('fr'), en: await expectedScreenplayFiles('en') };
    desktop = await startDesktop();
    session = await startSession(desktop, {}, { ready: workspaceReady });
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
  });

  const wait = (expression, what, ...args) => until(() => session.js(expression, ...args), 15000, what);
  const press = (text) => session.clickXPath(`//div[contains(@class,"export-panel")]//button[.="${text}"]`);
  const status = () => session.js(`[...document.querySelectorAll('.export-panel [role=status], .export-panel [role=alert]')].map((e) => e.textContent)`);

  /** The file of that name once fully written, in the download folder (or the home folder). */
  const landed = async (name, size) => {
    const candidates = [join(desktop.home, 'Downloads', name), join(desktop.home, name)];
    const path = await until(() => candidates.find((f) => existsSync(f) && statSync(f).size === size), 15000, name);
    return new Uint8Array(readFileSync(path));
  };
  // WebKit paints a scrolled area on later frames: the picture waits for a few.
  const painted = () => session.run('for (let i = 0; i < 10; i++) await new Promise((r) => requestAnimationFrame(r));');
  const same = (bytes, wanted, what) => assert.equal(Buffer.compare(Buffer.from(bytes), Buffer.from(wanted.bytes)), 0, `${what}: other bytes`);

  test('each format lands in the download folder with its name and bytes', async () => {
    await session.click('.rail-library');
    await wait('document.querySelectorAll(".library-panel .book").length === 3', 'the examples');
    await session.clickXPath('//div[contains(@class,"library-panel")]//button[contains(@class,"book-open")][contains(.,"The Last Crossing")]');
    await wait(`document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('The Last Crossing')`, 'the screenplay example');
    if (!(await session.js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
    await session.clickXPath('//nav[contains(@class,"plan-tools")]/button[.="Exporter le texte…"]');
    await wait('!!document.querySelector("#work-panel .export-panel")', 'the export panel');
    await session.screenshot('desktop-export-fr');

    const { fr } = expected;
    await press('Markdown (.md)');
    same(await landed(fr.markdown.name, fr.markdown.bytes.length), fr.markdown, 'Markdown');
    await wait(`document.querySelector('.export-panel [role=status]')?.textContent === 'Votre copie de lecture est prête.'`, 'the ready message');
    await press('Word (.docx)');
    same(await landed(fr.review.name, fr.review.bytes.length), fr.review, 'Word, review');
    await session.click('.export-panel input[value="reading"]');
    assert.deepEqual(await status(), []);
    await press('Word (.docx)');
    // The host never overwrites: the second file of that name is numbered.
    same(await landed('The Last Crossing (2).docx', fr.reading.bytes.length), fr.reading, 'Word, reading');
    await press('Fountain (.fountain)');
    same(await landed(fr.fountain.name, fr.fountain.bytes.length), fr.fountain, 'Fountain');
  });

  test('the reading copy is read inline, saved as a printable file and closed with Escape', async () => {
    await session.click('.reading-copy-open');
    await wait('!!document.querySelector(".reading-copy-section")', 'the reading copy');
    // The section shows before its pages are laid out in it.
    await wait('!!document.querySelector(".reading-copy-paper")?.shadowRoot?.querySelector(".script-page")', 'its pages');
    const pages = (new TextDecoder().decode(expected.fr.copy.bytes).match(/class="script-page"/g) ?? []).length;
    assert.equal(await session.js(`document.querySelector('.reading-copy-paper').shadowRoot.querySelectorAll('.script-page').length`), pages);
    assert.ok((await session.js(`(() => { const a = document.querySelector('.reading-copy-scroll'); a.scrollTop = 1300; return a.scrollTop; })()`)) > 0);
    await painted();
    await session.screenshot('desktop-reading-copy-fr');
    await session.clickXPath('//section[contains(@class,"reading-copy-section")]//button[.="Copie imprimable (.html)"]');
    same(await landed(expected.fr.copy.name, expected.fr.copy.bytes.length), expected.fr.copy, 'printable copy');
    await session.cmd('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }],
    });
    await wait('!document.querySelector(".reading-copy-section")', 'the copy to close');
    assert.equal(await session.js('document.activeElement?.textContent'), 'Lire le scénario');
    assert.equal(await session.js('!!document.querySelector("#work-panel .export-panel")'), true);
  });

  test('in English and the dark theme', async () => {
    await session.click('.rail-settings');
    await session.clickXPath('//fieldset[contains(@class,"setting-group")]//button[.="English"]');
    await session.clickXPath('//fieldset[contains(@class,"setting-group")]//button[.="Dark"]');
    await session.click('.rail-work');
    await session.clickXPath('//nav[contains(@class,"plan-tools")]/button[.="Export text…"]');
    await wait('!!document.querySelector("#work-panel .export-panel")', 'the export panel');
    await session.click('.reading-copy-open');
    await wait('!!document.querySelector(".reading-copy-section")', 'the reading copy');
    await session.js(`(() => { document.querySelector('.reading-copy-scroll').scrollTop = 2500; return true; })()`);
    await painted();
    await session.screenshot('desktop-reading-copy-en-dark');
    await session.clickXPath('//section[contains(@class,"reading-copy-section")]//button[.="Close"]');
    await wait('!document.querySelector(".reading-copy-section")', 'the copy to close');
    await press('Word (.docx)');
    same(await landed('The Last Crossing (3).docx', expected.en.review.bytes.length), expected.en.review, 'Word, review, English');
  });
});
