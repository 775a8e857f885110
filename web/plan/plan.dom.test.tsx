import { setSceneTrashed } from '../model';
import { shape } from './fixtures';
import { writerWith } from '../writer/testing';
import { byLabel, byText, fillAndSubmit, mountWorkspace, step } from '../shell/testing';

const notice = () => document.querySelector('.notice span')?.textContent ?? '';
const status = () => document.querySelector('.plan-status')?.textContent ?? '';
const active = () => document.querySelector('.active-scene')?.textContent ?? null;
const nameDialog = () => document.querySelector<HTMLFormElement>('.name-dialog');
const moveDialog = () => document.querySelector<HTMLFormElement>('.plan-move-dialog');

async function openMenu(label: string) {
  await step(() => byLabel(document, `Actions pour ${label}`).click());
  return document.querySelector<HTMLElement>('.plan-move-menu')!;
}

async function menuAction(label: string, item: string) {
  const menu = await openMenu(label);
  await step(() => byText(menu, '[role="menuitem"]', item).click());
}

async function moveBy(label: string, choices: { chapter?: string; before: string }) {
  await menuAction(label, 'Déplacer…');
  const form = moveDialog()!;
  const [first, second] = [...form.querySelectorAll('select')];
  const pick = (select: HTMLSelectElement, text: string) => {
    select.value = [...select.options].find((o) => o.text === text)!.value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  };
  if (choices.chapter) await step(() => pick(first, choices.chapter!));
  await step(() => pick(second ?? first, choices.before));
  await step(() => form.requestSubmit());
}

describe('the plan', () => {
  test('lists chapters through the label rule with word counts; titles select scenes; "Scène +" adds and selects', async () => {
    const writer = await writerWith([['II', ['Scene 3', 'Retour']], ['Fin', ['Adieu']]]);
    const scene = writer.work.scenes.find((s) => s.title === 'Retour')!;
    scene.text.insert(0, 'un deux trois');
    mountWorkspace(writer);
    await step(() => undefined);
    const chapter = byText(document, '.plan-chapter-title', 'Chapitre II');
    expect(chapter.title).toBe('Chapitre II');
    expect(chapter.parentElement!.querySelector('.plan-words')!.textContent).toBe('3 mots');
    expect(byText(document, '.plan-title', 'Adieu').parentElement!.querySelector('.plan-words')!.textContent).toBe('0 mot');
    expect(byText(document, '.plan-title', 'Scène 3').getAttribute('aria-current')).toBe('true');

    await step(() => byText(document, '.plan-title', 'Adieu').click());
    expect(active()).toBe('Adieu');
    expect(byText(document, '.plan-title', 'Adieu').getAttribute('aria-current')).toBe('true');
    await step(() => byText(document, '.plan-chapter-title', 'Chapitre II').click());
    expect(active()).toBe('Scene 3');

    const add = document.querySelectorAll<HTMLElement>('.plan-add-scene')[1];
    expect(add.getAttribute('aria-label')).toBe('Scène +');
    expect(add.querySelector('[aria-hidden="true"]')!.textContent).toBe(' +');
    await step(() => add.click());
    expect(nameDialog()!.querySelector('h3')!.textContent).toBe('Scène +');
    await fillAndSubmit(nameDialog()!, 'Épilogue');
    expect(shape(writer)).toEqual(['II: Scene 3, Retour', 'Fin: Adieu, Épilogue']);
    expect(active()).toBe('Épilogue');
  });

  test('renames under the row: a taken chapter title says so and keeps the dialog; a blank scene title changes nothing and closes', async () => {
    const writer = await writerWith([['Un', ['a']], ['Deux', ['b']]]);
    mountWorkspace(writer);
    await step(() => byLabel(document, 'Renommer le chapitre Deux').click());
    expect(nameDialog()!.querySelector('input')!.value).toBe('Deux');
    // Drawn in the chapter's own item, right after its row, with the field focused.
    expect(nameDialog()!.parentElement!.matches('.plan-chapter')).toBe(true);
    expect(nameDialog()!.previousElementSibling!.textContent).toContain('Deux');
    expect(document.activeElement).toBe(nameDialog()!.querySelector('input'));
    await fillAndSubmit(nameDialog()!, 'Un');
    await step(() => undefined);
    expect(nameDialog()).not.toBeNull();
    expect(notice()).toBe('Un autre chapitre porte déjà ce titre. Choisissez-en un autre.');
    await fillAndSubmit(nameDialog()!, 'Trois');
    expect(nameDialog()).toBeNull();
    expect(shape(writer)).toEqual(['Un: a', 'Trois: b']);

    await step(() => byText(document, '.plan-title', 'b').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    expect(nameDialog()!.querySelector('h3')!.textContent).toBe('Renommer');
    expect(nameDialog()!.parentElement!.matches('.plan-scene')).toBe(true);
    await fillAndSubmit(nameDialog()!, '   ');
    expect(nameDialog()).toBeNull();
    expect(notice()).toBe('');
    expect(shape(writer)).toEqual(['Un: a', 'Trois: b']);
    await step(() => byText(document, '.plan-title', 'b').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    await fillAndSubmit(nameDialog()!, 'bis');
    expect(shape(writer)).toEqual(['Un: a', 'Trois: bis']);
  });

  test('the move dialog moves a scene, and refuses when its target vanished', async () => {
    const writer = await writerWith([['Un', ['a', 'b']], ['Deux', ['c', 'd']]]);
    mountWorkspace(writer);
    await moveBy('a', { chapter: 'Deux', before: 'Avant d' });
    expect(shape(writer)).toEqual(['Un: b', 'Deux: c, a, d']);
    expect(moveDialog()).toBeNull();
    expect(status()).toBe('Déplacement effectué.');
    expect(document.activeElement).toBe(byLabel(document, 'Actions pour a'));

    await menuAction('b', 'Déplacer…');
    const form = moveDialog()!;
    expect(form.querySelector('h4')!.textContent).toBe('Déplacer… b');
    expect(form.classList.contains('inline-action')).toBe(true);
    const [chapter, position] = [...form.querySelectorAll('select')];
    await step(() => {
      chapter.value = writer.work.chapters[1];
      chapter.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect([...position.options].map((o) => o.text)).toEqual(['Avant c', 'Avant a', 'Avant d', 'À la fin']);
    expect(position.value).toBe('');
    await step(() => {
      position.value = [...position.options][1].value;
      position.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const a = writer.work.scenes.find((s) => s.title === 'a')!.id;
    await step(() => setSceneTrashed(writer.doc, a, true));
    await step(() => form.requestSubmit());
    const refusal = 'Déplacement impossible : le plan a changé. Aucun déplacement n’a été effectué.';
    expect(moveDialog()!.querySelector('[role="alert"]')!.textContent).toBe(refusal);
    expect(notice()).toBe(refusal);
    expect(shape(writer)).toEqual(['Un: b', 'Deux: c, d']);
    await step(() => moveDialog()!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(moveDialog()).toBeNull();
    expect(document.querySelector<HTMLElement>('#work-panel')!.hidden).toBe(false);
  });

  test('the move dialog, its choices and the trash name chapters and scenes by the label rule', async () => {
    const writer = await writerWith([['II', ['Scene 3', '4']], ['Fin', ['Adieu']]]);
    mountWorkspace(writer);
    await menuAction('Scène 3', 'Déplacer…');
    const form = moveDialog()!;
    expect(form.querySelector('h4')!.textContent).toBe('Déplacer… Scène 3');
    const [chapter, position] = [...form.querySelectorAll('select')];
    expect([...chapter.options].map((o) => o.text)).toEqual(['Chapitre II', 'Fin']);
    expect([...position.options].map((o) => o.text)).toEqual(['Avant Scène 4', 'À la fin']);
    await step(() => form.querySelector<HTMLElement>('button[type="button"]')!.click());

    const scene = writer.work.scenes.find((s) => s.title === 'Scene 3')!.id;
    await step(() => setSceneTrashed(writer.doc, scene, true));
    await step(() => byText(document, '.plan-tools button', 'Corbeille').click());
    expect(document.querySelector('.trash-title')!.textContent).toBe('Scène 3');
    expect(byLabel(document, 'Restaurer Scène 3')).not.toBeNull();
  });

  test('the work details sit between the plan and the work tools, and save the author', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    mountWorkspace(writer);
    const panel = document.querySelector('.plan-panel')!;
    const order = [...panel.children].map((c) => c.className.split(' ')[0]);
    expect(order.slice(-3)).toEqual(['plan', 'work-details', 'plan-tools']);
    const section = panel.querySelector<HTMLDetailsElement>('.work-details')!;
    expect(section.querySelector('summary')!.textContent).toBe('Détails de l’ouvrage');
    const [, author] = [...section.querySelectorAll('input')];
    await step(() => {
      author.value = 'Maren Holt';
      author.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await step(() => section.querySelector('form')!.requestSubmit());
    await step(() => undefined);
    expect(writer.work.details?.author).toBe('Maren Holt');
    expect(section.querySelector('.work-details-status')!.textContent).toBe('Détails enregistrés.');
  });

  test('three moves and three undos give back the first order; reopening the plan drops the undo', async () => {
    const writer = await writerWith([['Un', ['a', 'b']], ['Deux', ['c']], ['Trois', []]]);
    const start = shape(writer);
    mountWorkspace(writer);
    expect(document.querySelector('.plan-undo')).toBeNull();
    await moveBy('a', { chapter: 'Trois', before: 'À la fin' });
    await moveBy('Trois', { before: 'Avant Un' });
    await moveBy('c', { chapter: 'Un', before: 'Avant b' });
    expect(shape(writer)).toEqual(['Trois: a', 'Un: c, b', 'Deux: ']);
    for (let i = 0; i < 3; i++) await step(() => byText(document, '.plan-undo', 'Annuler le déplacement').click());
    expect(shape(writer)).toEqual(start);
    expect(status()).toBe('Déplacement annulé.');
    expect(document.querySelector('.plan-undo')).toBeNull();

    await moveBy('a', { chapter: 'Deux', before: 'À la fin' });
    expect(document.querySelector('.plan-undo')).not.toBeNull();
    await step(() => byText(document, '.panel-close', 'Fermer').click());
    await step(() => document.querySelector<HTMLElement>('.rail-work')!.click());
    expect(document.querySelector('.plan-undo')).toBeNull();
  });

  test('trash from the menu: the active scene gives way to the first one; the last active scene stays', async () => {
    const writer = await writerWith([['Un', ['a']], ['Deux', ['b']]]);
    mountWorkspace(writer);
    await step(() => byText(document, '.plan-title', 'b').click());
    await menuAction('b', 'Mettre à la corbeille');
    expect(shape(writer)).toEqual(['Un: a', 'Deux: ']);
    expect(active()).toBe('a');
    await menuAction('a', 'Mettre à la corbeille');
    expect(notice()).toBe('Gardez au moins une scène active.');
    expect(shape(writer)).toEqual(['Un: a', 'Deux: ']);
  });

  test('the actions menu: one open at a time, arrow keys cycle, Escape returns focus to its button', async () => {
    const writer = await writerWith([['Un', ['a', 'b']]]);
    mountWorkspace(writer);
    await openMenu('a');
    const button = byLabel(document, 'Actions pour b');
    await step(() => button.click());
    const menus = document.querySelectorAll('.plan-move-menu');
    expect(menus.length).toBe(1);
    expect(menus[0].getAttribute('aria-label')).toBe('Actions pour b');
    expect(button.getAttribute('aria-expanded')).toBe('true');
    const items = [...menus[0].querySelectorAll<HTMLElement>('[role="menuitem"]')];
    expect(items.map((i) => i.textContent)).toEqual(['Déplacer…', 'Renommer', 'Mettre à la corbeille']);
    expect(document.activeElement).toBe(items[0]);
    const key = (k: string) => step(() => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })));
    await key('ArrowUp');
    expect(document.activeElement).toBe(items[2]);
    await key('ArrowDown');
    expect(document.activeElement).toBe(items[0]);
    await key('End');
    expect(document.activeElement).toBe(items[2]);
    await key('Escape');
    expect(document.querySelector('.plan-move-menu')).toBeNull();
    expect(document.activeElement).toBe(button);
    expect(document.querySelector<HTMLElement>('#work-panel')!.hidden).toBe(false);
    await step(() => button.click());
    await step(() => document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })));
    expect(document.querySelector('.plan-move-menu')).toBeNull();
  });

  test('the trash panel restores a scene, makes it active and closes', async () => {
    const writer = await writerWith([['Un', ['a', 'b']]]);
    const b = writer.work.scenes.find((s) => s.title === 'b')!.id;
    mountWorkspace(writer, 'trash');
    expect(document.querySelector('.trash-empty')!.textContent).toBe('Aucune scène dans la corbeille.');
    await step(() => setSceneTrashed(writer.doc, b, true));
    await step(() => byLabel(document, 'Restaurer b').click());
    expect(shape(writer)).toEqual(['Un: a, b']);
    expect(active()).toBe('b');
    expect(document.querySelector<HTMLElement>('#work-panel')!.hidden).toBe(true);
  });

  test('the work tools and the contributions button open their panels', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    mountWorkspace(writer);
    const tools = [...document.querySelectorAll('.plan-tools button')].map((b) => b.textContent);
    expect(tools).toEqual(['Garder une copie…', 'Exporter le texte…', 'Ajouter un texte…', 'Corbeille']);
    await step(() => byText(document, '.plan-tools button', 'Corbeille').click());
    expect(document.querySelector('.trash-empty')).not.toBeNull();
  });
});

describe('every scene in the trash', () => {
  test('the section takes focus; "Créer une scène" refuses a blank title, then starts a scene in the first chapter', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    const scene = writer.work.scenes[0];
    // Only a remote change can trash the last scene: write the key directly.
    writer.doc.transact(() => (writer.doc.getMap('work').get('scenes') as import('yjs').Array<import('yjs').Map<unknown>>).get(0).set('trashed', true));
    expect(writer.work.scenes[0].id).toBe(scene.id);
    mountWorkspace(writer, null);
    const heading = document.querySelector('.all-trashed h2')!;
    expect(heading.textContent).toBe('Toutes les scènes sont dans la corbeille.');
    expect(document.activeElement).toBe(heading);
    await step(() => byText(document, '.all-trashed button', 'Créer une scène').click());
    expect(nameDialog()!.querySelector('h3')!.textContent).toBe('Créer une scène');
    await fillAndSubmit(nameDialog()!, '  ');
    expect(nameDialog()).not.toBeNull();
    await fillAndSubmit(nameDialog()!, 'Reprise');
    expect(shape(writer)).toEqual(['Un: Reprise']);
    expect(active()).toBe('Reprise');
    expect(document.querySelector<HTMLElement>('#work-panel')!.hidden).toBe(true);
  });
});
