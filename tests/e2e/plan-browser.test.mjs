// The plan panel and the reference cards as an author uses them in the browser edition.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition } from './lib/browser.mjs';

const WAIT = { timeout: 15000 };

describe('browser edition plan and reference cards', () => {
  let edition;
  let page;
  let errors;
  before(async () => {
    edition = await startEdition();
    ({ page, errors } = await edition.open('/'));
    await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
  });
  after(async () => edition?.stop());

  const plan = () => page.locator('#work-panel .plan');
  const chapter = (title) => plan().locator('.plan-chapter', { has: page.locator('.plan-chapter-title', { hasText: title }) });
  const scenesOf = (title) => chapter(title).locator('.plan-scene .plan-title').allTextContents();
  const sceneTitle = (title) => plan().locator('.plan-scene .plan-title', { hasText: title });
  const notice = () => page.locator('.notice span');

  const openPlan = async () => {
    if (!(await page.locator('#work-panel.panel-plan').isVisible())) await page.click('.rail-work');
    await plan().waitFor(WAIT);
  };

  /** Fills and confirms the name dialog that `opener` opens. */
  const name = async (opener, title) => {
    await opener.click();
    await page.fill('.name-dialog input', title);
    await page.click('.name-dialog button[type=submit]');
    await page.locator('.name-dialog').waitFor({ state: 'detached', ...WAIT });
  };

  const addScene = (chapterTitle, title) => name(chapter(chapterTitle).locator('.plan-add-scene'), title);

  const sceneAction = async (title, action) => {
    await plan().locator(`.plan-scene .plan-actions[aria-label="Actions pour ${title}"]`).click();
    await page.locator('.plan-move-menu [role=menuitem]', { hasText: action }).click();
  };

  /** A real pointer drag from the centre of `from` to the point `to` answers, in small steps. */
  const drag = async (from, to, { beforeRelease } = {}) => {
    const a = await from.boundingBox();
    await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
    await page.mouse.down();
    const b = await to();
    await page.mouse.move(b.x, b.y, { steps: 12 });
    await beforeRelease?.();
    await page.mouse.up();
  };

  test('chapters and scenes are added, dragged to another chapter and the move undone', async () => {
    await openPlan();
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène']);
    await name(plan().locator('.plan-add-chapter'), 'Le Port');
    await chapter('Le Port').waitFor(WAIT);
    await addScene('Chapitre I', 'La tempête');
    await addScene('Le Port', 'L’arrivée');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène', 'La tempête']);
    assert.deepEqual(await scenesOf('Le Port'), ['L’arrivée']);
    // A new scene becomes the active one.
    assert.equal(await plan().locator('.plan-scene.current .plan-title').textContent(), 'L’arrivée');

    // A press that moves less than the drag distance stays a press: it opens the scene.
    const first = await sceneTitle('Première scène').boundingBox();
    await page.mouse.move(first.x + 20, first.y + first.height / 2);
    await page.mouse.down();
    await page.mouse.move(first.x + 24, first.y + first.height / 2, { steps: 3 });
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('.plan-scene.current .plan-title')?.textContent === 'Première scène', null, WAIT);
    assert.equal(await plan().getAttribute('data-plan-dragging'), null);
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène', 'La tempête']);

    // "La tempête" dragged above "L’arrivée", in the other chapter.
    await drag(
      sceneTitle('La tempête'),
      async () => {
        const box = await sceneTitle('L’arrivée').boundingBox();
        return { x: box.x + box.width / 2, y: box.y + 3 };
      },
      {
        beforeRelease: async () => {
          assert.equal(await plan().getAttribute('data-plan-dragging'), 'true');
          assert.equal(await page.locator('.plan-drag-status').textContent(), 'Déplacement en cours. Échap pour annuler.');
          assert.equal(await page.locator('.plan-drag-label').textContent(), 'La tempête');
          assert.equal(await page.locator('.plan-drop-line').count(), 1);
          assert.equal(await plan().locator('.plan-scene.plan-drag-source .plan-title').textContent(), 'La tempête');
          await screenshot(page, 'browser-plan-drag-fr');
        },
      },
    );
    await page.waitForFunction(() => document.querySelector('.plan-status')?.textContent === 'Déplacement effectué.', null, WAIT);
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène']);
    assert.deepEqual(await scenesOf('Le Port'), ['La tempête', 'L’arrivée']);
    assert.equal(await plan().getAttribute('data-plan-dragging'), null);
    assert.equal(await page.locator('.plan-drag-label, .plan-drop-line').count(), 0);
    // The release after a drag does not also press a title, nor close the panel.
    assert.equal(await plan().locator('.plan-scene.current .plan-title').textContent(), 'Première scène');

    // A drag ended with Escape moves nothing.
    await drag(
      sceneTitle('L’arrivée'),
      async () => {
        const box = await sceneTitle('Première scène').boundingBox();
        return { x: box.x + box.width / 2, y: box.y + 3 };
      },
      {
        beforeRelease: async () => {
          assert.equal(await plan().getAttribute('data-plan-dragging'), 'true');
          await page.keyboard.press('Escape');
          assert.equal(await plan().getAttribute('data-plan-dragging'), null);
        },
      },
    );
    assert.equal(await page.locator('#work-panel.panel-plan').isVisible(), true);
    assert.deepEqual(await scenesOf('Le Port'), ['La tempête', 'L’arrivée']);

    // Dropped where it already is: nothing moves and no message (nor undo step) is added.
    await drag(sceneTitle('L’arrivée'), async () => {
      const box = await sceneTitle('L’arrivée').boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 + 14 };
    });
    await page.waitForFunction(() => document.querySelector('.plan-status')?.textContent === '', null, WAIT);
    assert.equal(await notice().count(), 0);
    assert.deepEqual(await scenesOf('Le Port'), ['La tempête', 'L’arrivée']);

    // The click right after a drag is swallowed on purpose; the author's next one comes later.
    await page.waitForTimeout(400);
    await page.click('.plan-undo');
    await page.waitForFunction(() => document.querySelector('.plan-status')?.textContent === 'Déplacement annulé.', null, WAIT);
    assert.equal(await page.locator('.plan-undo').count(), 0, 'one move, one undo step');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène', 'La tempête']);
    assert.deepEqual(await scenesOf('Le Port'), ['L’arrivée']);

    await screenshot(page, 'browser-plan-fr');
  });

  test('a series keeps its seasons when the work goes back to chapters', async () => {
    await openPlan();
    const kind = (label) => page.locator('.plan-structure button', { hasText: new RegExp(`^${label}$`) });
    const idle = () => page.waitForFunction(() => [...document.querySelectorAll('.plan-structure button')].every((b) => !b.disabled), null, WAIT);
    const seasons = () => plan().locator('.plan-season-title').allTextContents();

    await kind('Série').click();
    await page.waitForFunction(() => document.querySelector('.plan-season-title')?.textContent === 'Saison 1', null, WAIT);
    await idle();
    assert.equal(await kind('Série').getAttribute('aria-pressed'), 'true');
    assert.equal(await kind('Chapitres').getAttribute('aria-pressed'), 'false');
    // Every chapter is now an episode of "Saison 1"; a numbered default name follows the label rule.
    assert.deepEqual(await plan().locator('[data-plan-group] .plan-chapter-title').allTextContents(), ['Épisode I', 'Le Port']);
    assert.equal(await plan().locator('.plan-add-chapter').getAttribute('aria-label'), 'Épisode +');
    await name(plan().locator('.plan-add-season'), 'Le Retour');
    await page.waitForFunction(() => document.querySelectorAll('.plan-season-title').length === 2, null, WAIT);
    assert.deepEqual(await seasons(), ['Saison 1', 'Le Retour']);
    assert.equal(await notice().count(), 0);

    await kind('Chapitres').click();
    await page.waitForFunction(() => document.querySelectorAll('.plan-season-title').length === 0, null, WAIT);
    await idle();
    assert.equal(await plan().locator('.plan-add-season').count(), 0);
    assert.equal(await plan().locator('.plan-add-chapter').getAttribute('aria-label'), 'Chapitre +');

    await kind('Mini-série').click();
    await page.waitForFunction(() => document.querySelectorAll('.plan-season-title').length === 2, null, WAIT);
    await idle();
    assert.deepEqual(await seasons(), ['Saison 1', 'Le Retour']);
    assert.equal(await kind('Mini-série').getAttribute('aria-pressed'), 'true');

    await kind('Chapitres').click();
    await page.waitForFunction(() => document.querySelectorAll('.plan-season-title').length === 0, null, WAIT);
    await idle();
    assert.equal(await notice().count(), 0, 'no structure failure');
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène', 'La tempête']);
  });

  test('scenes go to the trash, the last one is kept, and the trash restores them', async () => {
    await openPlan();
    await sceneAction('La tempête', 'Mettre à la corbeille');
    await sceneTitle('La tempête').waitFor({ state: 'detached', ...WAIT });
    // The active scene goes to the trash: the first active scene of the work takes its place.
    assert.equal(await plan().locator('.plan-scene.current .plan-title').textContent(), 'Première scène');
    await sceneAction('Première scène', 'Mettre à la corbeille');
    await sceneTitle('Première scène').waitFor({ state: 'detached', ...WAIT });
    assert.equal(await plan().locator('.plan-scene.current .plan-title').textContent(), 'L’arrivée');

    await sceneAction('L’arrivée', 'Mettre à la corbeille');
    await notice().waitFor(WAIT);
    assert.equal(await notice().textContent(), 'Gardez au moins une scène active.');
    assert.deepEqual(await scenesOf('Le Port'), ['L’arrivée']);
    await page.click('.notice button');

    await page.click('.plan-tools button:has-text("Corbeille")');
    await page.waitForSelector('#work-panel.panel-trash .trash-list', WAIT);
    assert.deepEqual(await page.locator('.trash-list .trash-title').allTextContents(), ['Première scène', 'La tempête']);
    await screenshot(page, 'browser-trash-fr');
    await page.click('.trash-list button[aria-label="Restaurer La tempête"]');
    // Restoring closes the panel and opens the scene.
    await page.waitForSelector('#work-panel', { state: 'hidden', ...WAIT });
    await openPlan();
    assert.equal(await plan().locator('.plan-scene.current .plan-title').textContent(), 'La tempête');
    assert.deepEqual(await scenesOf('Chapitre I'), ['La tempête']);

    await page.click('.plan-tools button:has-text("Corbeille")');
    await page.click('.trash-list button[aria-label="Restaurer Première scène"]');
    await page.waitForSelector('#work-panel', { state: 'hidden', ...WAIT });
    await openPlan();
    assert.deepEqual(await scenesOf('Chapitre I'), ['Première scène', 'La tempête']);
    await page.click('.plan-tools button:has-text("Corbeille")');
    assert.equal(await page.locator('#work-panel .trash-empty').textContent(), 'Aucune scène dans la corbeille.');
  });

  test('a character card is written, undone, archived, restored and saved as references.json', async () => {
    await openPlan();
    await page.click('[role=tab][data-tab="references"]');
    const panel = page.locator('#work-panel .references');
    await panel.waitFor(WAIT);
    assert.equal(await panel.locator('.references-empty').textContent(), 'Aucune fiche active. Ajoutez un personnage, un lieu ou une note.');
    const sceneBefore = await page.locator('.writing-area .cm-content').innerText();

    const create = async (kind, title) => {
      await panel.locator('.reference-new select').selectOption({ label: kind });
      await panel.locator('.reference-new-title').fill(title);
      await panel.locator('.reference-new button[type=submit]').click();
      await page.waitForFunction((t) => document.querySelector('.reference-card-title')?.textContent === t, title, WAIT);
    };

    await create('Personnage', 'Marthe Le Goff');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Écrire dans la fiche');
    await panel.locator('.reference-write').click();
    const card = panel.locator('.reference-editor .cm-content');
    await page.waitForFunction(() => document.activeElement?.closest('.reference-editor') !== null, null, WAIT);
    await page.keyboard.type('Gardienne du phare.');
    await page.waitForFunction(() => document.querySelector('.reference-editor .cm-content')?.innerText.includes('Gardienne du phare.'), null, WAIT);
    await page.keyboard.press('Control+z');
    await page.waitForFunction(() => !document.querySelector('.reference-editor .cm-content')?.innerText.includes('Gardienne'), null, WAIT);
    // The rail's redo is aimed at the card while it is edited, and the scene is untouched.
    await page.click('.rail-redo');
    await page.waitForFunction(() => document.querySelector('.reference-editor .cm-content')?.innerText.includes('Gardienne du phare.'), null, WAIT);
    assert.equal(await page.locator('.writing-area .cm-content').innerText(), sceneBefore);
    await card.click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Elle ne dort jamais.');
    await page.waitForFunction(() => document.querySelector('.save-state')?.classList.contains('saved'), null, WAIT);
    await screenshot(page, 'browser-cards-fr');

    // A place that stays archived, to be found in the file all the same.
    await panel.locator('.reference-new-button').click();
    await create('Lieu', 'Le phare de Kéréon');
    await panel.locator('.reference-archive').click();
    await panel.locator('.reference-toggle').waitFor(WAIT);
    assert.equal(await panel.locator('.reference-toggle').textContent(), 'Fiches archivées');
    assert.deepEqual(await panel.locator('.reference-choose option').allTextContents(), ['Choisir une fiche', 'Personnage · Marthe Le Goff']);

    await panel.locator('.reference-choose').selectOption({ label: 'Personnage · Marthe Le Goff' });
    await panel.locator('.reference-archive', { hasText: 'Archiver la fiche' }).click();
    await page.waitForFunction(() => document.querySelector('.references-empty')?.textContent === 'Aucune fiche active. Ajoutez un personnage, un lieu ou une note.', null, WAIT);
    await panel.locator('.reference-toggle').click();
    assert.equal(await panel.locator('.references-heading').textContent(), 'Fiches archivées');
    assert.equal(await panel.locator('.reference-toggle').getAttribute('aria-pressed'), 'true');
    await panel.locator('.reference-choose').selectOption({ label: 'Personnage · Marthe Le Goff' });
    await panel.locator('.reference-archive', { hasText: 'Restaurer' }).click();
    await page.waitForFunction(() => [...document.querySelectorAll('.reference-choose option')].length === 2, null, WAIT);
    await panel.locator('.reference-toggle').click();
    assert.equal(await panel.locator('.references-heading').textContent(), 'Fiches actives');
    await panel.locator('.reference-choose').selectOption({ label: 'Personnage · Marthe Le Goff' });
    assert.equal(await card.innerText(), 'Gardienne du phare. Elle ne dort jamais.');

    await panel.locator('.references-export summary').click();
    assert.equal(
      await panel.locator('.references-export .references-note').textContent(),
      'Cette copie contient le texte de toutes les fiches, y compris les fiches archivées. Elle n’est pas chiffrée.',
    );
    const [download] = await Promise.all([
      page.waitForEvent('download', WAIT),
      panel.locator('.references-export button', { hasText: 'Enregistrer les fiches (.json)' }).click(),
    ]);
    assert.equal(download.suggestedFilename(), 'references.json');
    const raw = await readFile(await download.path(), 'utf8');
    assert.ok(raw.startsWith('{\n  "version": 1,\n  "references": [\n    {\n      "id": '), raw);
    const file = JSON.parse(raw);
    assert.deepEqual(Object.keys(file), ['version', 'references']);
    const ids = file.references.map((r) => r.id);
    assert.deepEqual(ids, [...ids].sort());
    for (const r of file.references) assert.deepEqual(Object.keys(r), ['id', 'kind', 'title', 'text', 'archived']);
    const byTitle = Object.fromEntries(file.references.map(({ id, ...r }) => [r.title, r]));
    assert.deepEqual(byTitle, {
      'Marthe Le Goff': { kind: 'character', title: 'Marthe Le Goff', text: 'Gardienne du phare. Elle ne dort jamais.', archived: false },
      'Le phare de Kéréon': { kind: 'place', title: 'Le phare de Kéréon', text: '', archived: true },
    });
    assert.equal(await panel.locator('.references-failure').count(), 0);
  });

  test('the plan and the cards in English with the dark theme', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await page.click('.rail-work');
    await plan().waitFor(WAIT);
    assert.equal(await plan().locator('.plan-add-chapter').getAttribute('aria-label'), 'Chapter +');
    assert.equal(await chapter('Le Port').locator('.plan-chapter-row .plan-words').textContent(), '0 words');
    await screenshot(page, 'browser-plan-en-dark');
    await page.click('[role=tab][data-tab="references"]');
    await page.locator('#work-panel .reference-choose').selectOption({ label: 'Character · Marthe Le Goff' });
    assert.equal(await page.locator('#work-panel .reference-archive').textContent(), 'Archive card');
    await screenshot(page, 'browser-cards-en-dark');
    assert.deepEqual(errors, []);
  });
});
