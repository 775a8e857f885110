// The plan panel and the reference cards in the desktop app (WebKitGTK).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { sleep, startDesktop, startSession, until } from './lib/desktop.mjs';
import { readJson } from './lib/files.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const CONTROL = '\uE009';

describe('desktop plan and reference cards', () => {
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
  const scenesOf = (chapter) =>
    session.js(`[...(document.querySelector(\`.plan-chapter[data-plan-chapter="\${arguments[0]}"]\`)?.querySelectorAll('.plan-scene .plan-title') ?? [])]
      .map((e) => e.textContent)`, chapter);
  const current = () => session.js(`document.querySelector('.plan-scene.current .plan-title')?.textContent`);
  const notice = () => session.js(`document.querySelector('.notice span')?.textContent ?? null`);
  const status = () => session.js(`document.querySelector('.plan-status').textContent`);

  const name = async (openerCss, title) => {
    await session.click(openerCss);
    await wait('!!document.querySelector(".name-dialog input")', 'the name dialog');
    await session.type('.name-dialog input', title);
    await session.click('.name-dialog button[type=submit]');
    await wait('!document.querySelector(".name-dialog")', 'the name dialog to close');
  };
  const chapterCss = (title) => `.plan-chapter[data-plan-chapter="${title}"]`;
  const sceneAction = async (title, action) => {
    await session.click(`.plan-scene .plan-actions[aria-label="Actions pour ${title}"]`);
    await session.clickXPath(`//div[@class="plan-move-menu"]/button[.="${action}"]`);
  };
  const centre = (css) =>
    session.js(`(() => { const r = document.querySelector(arguments[0]).getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2), top: Math.round(r.y) }; })()`, css);

  test('the plan: adding, the move dialog, a pointer drag, undo, trash and the last scene kept', async () => {
    await session.click('.rail-work');
    await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
    await name('.plan-add-chapter', 'Le Port');
    await wait(`!!document.querySelector(arguments[0])`, 'the new chapter', chapterCss('Le Port'));
    await name(`${chapterCss('Le Port')} .plan-add-scene`, 'Le Quai');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène']);
    assert.deepEqual(await scenesOf('Le Port'), ['Le Quai']);
    assert.equal(await current(), 'Le Quai');

    // The move dialog: "Le Quai" before "Première scène", in the first chapter.
    await sceneAction('Le Quai', 'Déplacer…');
    await wait('!!document.querySelector(".plan-move-dialog")', 'the move dialog');
    assert.equal(await session.js(`document.querySelector('.plan-move-dialog h4').textContent`), 'Déplacer… Le Quai');
    assert.equal(await session.js(`document.querySelector('.plan-move-dialog .plan-note').textContent`), 'Choisissez le chapitre et la position. Les textes restent intacts.');
    await session.clickXPath('//form[contains(@class,"plan-move-dialog")]//option[.="Chapitre I"]');
    await wait(`[...document.querySelectorAll('.plan-move-dialog select')][1].options[0].textContent === 'Avant Première scène'`, 'the positions of the first chapter');
    await session.clickXPath('//form[contains(@class,"plan-move-dialog")]//option[.="Avant Première scène"]');
    await session.clickXPath('//form[contains(@class,"plan-move-dialog")]//button[.="Déplacer"]');
    await wait(`document.querySelector('.plan-status').textContent === 'Déplacement effectué.'`, 'the move');
    assert.equal(await session.js('!!document.querySelector(".plan-move-dialog")'), false);
    assert.deepEqual(await scenesOf('Chapitre I'), ['Le Quai', 'Première scène']);
    assert.deepEqual(await scenesOf('Le Port'), []);
    await session.screenshot('desktop-plan-fr');

    await session.click('.plan-undo');
    await wait(`document.querySelector('.plan-status').textContent === 'Déplacement annulé.'`, 'the undo');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène']);
    assert.deepEqual(await scenesOf('Le Port'), ['Le Quai']);
    assert.equal(await session.js('!!document.querySelector(".plan-undo")'), false);

    // WebKitWebDriver takes W3C pointer actions: the same move by dragging, onto the empty chapter's "Scène +".
    const from = await centre('.plan-scene[data-plan-scene] .plan-title');
    assert.equal(await session.js(`document.querySelector('.plan-scene .plan-title').textContent`), 'Première scène');
    await session.screenshot('desktop-plan-before-drag-fr');
    await session.cmd('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', x: from.x, y: from.y, origin: 'viewport' },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', duration: 100, x: from.x, y: from.y + 12, origin: 'viewport' },
          { type: 'pointerMove', duration: 100, x: from.x, y: from.y + 40, origin: 'viewport' },
        ],
      }],
    });
    assert.equal(await session.js(`document.querySelector('.plan').dataset.planDragging`), 'true');
    const to = await centre(`${chapterCss('Le Port')} .plan-scene .plan-title`);
    await session.cmd('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', duration: 200, x: to.x, y: to.top + 2, origin: 'viewport' },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
    await session.cmd('DELETE', '/actions');
    await wait(`document.querySelector('.plan-status').textContent === 'Déplacement effectué.'`, 'the drop');
    assert.deepEqual(await scenesOf('Chapitre I'), []);
    assert.deepEqual(await scenesOf('Le Port'), ['Première scène', 'Le Quai']);
    assert.equal(await session.js(`document.querySelector('.plan').dataset.planDragging ?? null`), null);
    // The click guard lets the next press through only once the drag is well over.
    await sleep(400);
    await session.click('.plan-undo');
    await wait(`document.querySelector('.plan-status').textContent === 'Déplacement annulé.'`, 'the undo of the drop');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène']);

    // Trash, refusal of the last active scene, and restore.
    await sceneAction('Première scène', 'Mettre à la corbeille');
    await wait(`!document.querySelector('.plan-scene .plan-title[title="Première scène"]')`, 'the scene to leave the plan');
    assert.equal(await current(), 'Le Quai');
    await sceneAction('Le Quai', 'Mettre à la corbeille');
    await wait(`document.querySelector('.notice span')?.textContent`, 'the refusal');
    assert.equal(await notice(), 'Gardez au moins une scène active.');
    assert.deepEqual(await scenesOf('Le Port'), ['Le Quai']);
    await session.click('.notice button');
    await session.clickXPath('//nav[@class="plan-tools"]/button[.="Corbeille"]');
    await wait('!!document.querySelector("#work-panel.panel-trash .trash-list")', 'the trash');
    assert.deepEqual(await session.js(`[...document.querySelectorAll('.trash-title')].map((e) => e.textContent)`), ['Première scène']);
    await session.screenshot('desktop-trash-fr');
    await session.click('.trash-list button[aria-label="Restaurer Première scène"]');
    await wait('document.querySelector("#work-panel").hidden', 'the trash to close');
    await session.click('.rail-work');
    await wait('!!document.querySelector("#work-panel .plan")', 'the plan again');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène']);
    assert.equal(await current(), 'Première scène');
    assert.equal(await status(), '');
  });

  test('a card is written, undone, archived, restored and saved into the download folder', async (t) => {
    if (!(await session.js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
    await session.click('[role=tab][data-tab="references"]');
    await wait('!!document.querySelector("#work-panel .references .reference-new-title")', 'the cards');
    await session.click('.reference-new-title');
    await session.type('.reference-new-title', 'Yann Kerlévic');
    await session.click('.reference-new button[type=submit]');
    await wait(`document.querySelector('.reference-card-title')?.textContent === 'Yann Kerlévic'`, 'the new card');
    assert.equal(await session.js(`document.querySelector('.reference-choose').selectedOptions[0].textContent`), 'Personnage · Yann Kerlévic');
    await session.click('.reference-write');
    await wait(`!!document.activeElement?.closest('.reference-editor')`, 'focus in the card');
    // Lines as the editor draws them; WebKit's innerText adds a break after an emptied line.
    const cardText = `[...document.querySelectorAll('.reference-editor .cm-line')].map((l) => l.textContent).join('\\n')`;
    await session.type('.reference-editor .cm-content', 'Passeur de la baie.');
    await wait(`${cardText}.includes('Passeur de la baie.')`, 'the typing');
    await session.type('.reference-editor .cm-content', `${CONTROL}z${'\uE000'}`);
    await wait(`!${cardText}.includes('Passeur')`, 'the undo');
    await session.type('.reference-editor .cm-content', 'Passeur de la baie, il connaît les courants.');
    await wait(`${cardText} === 'Passeur de la baie, il connaît les courants.' && document.querySelector('.save-state').classList.contains('saved')`, 'the card saved');
    await session.screenshot('desktop-cards-fr');

    await session.click('.reference-archive');
    await wait(`document.querySelector('.references-empty')?.textContent === 'Aucune fiche active. Ajoutez un personnage, un lieu ou une note.'`, 'the card archived');
    await session.click('.reference-toggle');
    await wait(`document.querySelector('.references-heading').textContent === 'Fiches archivées'`, 'the archived view');
    await session.clickXPath('//select[@class="reference-choose"]/option[.="Personnage · Yann Kerlévic"]');
    await wait(`document.querySelector('.reference-archive')?.textContent === 'Restaurer'`, 'the archived card');
    await session.click('.reference-archive');
    await wait(`document.querySelector('.references-empty')?.textContent === 'Aucune fiche archivée.'`, 'the card restored');
    await session.click('.reference-toggle');
    await session.clickXPath('//select[@class="reference-choose"]/option[.="Personnage · Yann Kerlévic"]');
    await wait(`${cardText} === 'Passeur de la baie, il connaît les courants.'`, 'the restored card and its text');

    await session.click('.references-export summary');
    await session.clickXPath('//details[@class="references-export"]/button[.="Enregistrer les fiches (.json)"]');
    const candidates = [join(desktop.home, 'Downloads', 'references.json'), join(desktop.home, 'references.json')];
    const saved = await until(() => candidates.find((f) => existsSync(f) && readFileSync(f, 'utf8').endsWith('}')), 15000, 'references.json');
    t.diagnostic(`saved as ${saved}`);
    const file = readJson(saved);
    assert.equal(file.version, 1);
    assert.equal(file.references.length, 1);
    const [{ id, ...card }] = file.references;
    assert.match(id, /^[0-9a-f-]{36}$/);
    assert.deepEqual(card, { kind: 'character', title: 'Yann Kerlévic', text: 'Passeur de la baie, il connaît les courants.', archived: false });
    assert.equal(await session.js(`document.querySelector('.references-failure') === null`), true);
  });
});
