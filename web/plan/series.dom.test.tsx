import { addScene } from '../model';
import { memoryJournal, writerWith } from '../writer/testing';
import { byLabel, byText, fillAndSubmit, mountWorkspace, step, unmount } from '../shell/testing';

const notice = () => document.querySelector('.notice span')?.textContent ?? '';
const kindButton = (name: string) => byText<HTMLButtonElement>(document, '.plan-structure button', name);
const nameDialog = () => document.querySelector<HTMLFormElement>('.name-dialog');

describe('structure kind and series', () => {
  test('"Série" makes "Saison 1" of every chapter, with season controls; back to chapters and on to a mini-series keeps it', async () => {
    const journal = memoryJournal();
    const writer = await writerWith([['Un', ['a']], ['Deux', ['b']]], journal);
    mountWorkspace(writer);
    expect(kindButton('Chapitres').getAttribute('aria-pressed')).toBe('true');
    await step(() => kindButton('Série').click());
    await step(() => writer.settle());
    expect(journal.marks).toEqual([{ kind: 'manual', label: 'Organisation de l’ouvrage' }]);
    expect(kindButton('Série').getAttribute('aria-pressed')).toBe('true');
    expect([...document.querySelectorAll('.plan-season-title')].map((h) => h.textContent)).toEqual(['Saison 1']);
    expect([...document.querySelectorAll('.plan-add')].map((b) => b.getAttribute('aria-label'))).toEqual([
      'Scène +',
      'Scène +',
      'Épisode +',
      'Saison +',
    ]);
    byLabel(document, 'Renommer la saison Saison 1');
    byLabel(document, 'Renommer l’épisode Un');

    await step(() => byLabel(document, 'Saison +').click());
    await fillAndSubmit(nameDialog()!, 'Saison 2');
    await step(() => byLabel(document, 'Actions pour Deux').click());
    await step(() => byText(document, '[role="menuitem"]', 'Changer de saison').click());
    const select = nameDialog()!.querySelector('select')!;
    expect([...select.options].map((o) => o.text)).toEqual(['Saison 1', 'Saison 2']);
    expect(select.selectedOptions[0].text).toBe('Saison 1');
    await fillAndSubmit(nameDialog()!, select.options[1].value);
    const headings = () => [...document.querySelectorAll('[data-plan-group]')].map((g) => g.textContent);
    expect(headings()).toEqual([expect.stringContaining('Saison 1✎⋯Un'), expect.stringContaining('Saison 2✎⋯Deux')]);

    await step(() => kindButton('Chapitres').click());
    await step(() => writer.settle());
    expect(document.querySelector('.plan-season-title')).toBeNull();
    await step(() => kindButton('Mini-série').click());
    await step(() => writer.settle());
    expect([...document.querySelectorAll('.plan-season-title')].map((h) => h.textContent)).toEqual(['Saison 1', 'Saison 2']);

    await step(() => byLabel(document, 'Actions pour Saison 2').click());
    await step(() => byText(document, '[role="menuitem"]', 'Déplacer…').click());
    const dialog = document.querySelector<HTMLFormElement>('.plan-move-dialog')!;
    expect(dialog.querySelector('.plan-note')!.textContent).toBe('Choisissez la position dans ce groupe. Les textes restent intacts.');
    const position = dialog.querySelector('select')!;
    expect([...position.options].map((o) => o.text)).toEqual(['Avant Saison 1', 'À la fin']);
    await step(() => {
      position.value = position.options[0].value;
      position.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await step(() => dialog.requestSubmit());
    expect([...document.querySelectorAll('.plan-season-title')].map((h) => h.textContent)).toEqual(['Saison 2', 'Saison 1']);
  });

  test('a change arriving while the version is kept fails with the structure message and frees the buttons', async () => {
    const journal = memoryJournal();
    const writer = await writerWith([['Un', ['a']]], journal);
    journal.onMark = () => void addScene(writer.doc, writer.work.chapters[0], 'distante');
    mountWorkspace(writer);
    await step(() => kindButton('Série').click());
    await step(() => writer.settle());
    expect(notice()).toBe('Organisation non confirmée. Vérifiez le plan et l’enregistrement avant de réessayer.');
    expect(writer.work.series).toBeUndefined();
    expect(kindButton('Série').disabled).toBe(false);
  });

  test('closing the panel during the version step stops without a message', async () => {
    const journal = memoryJournal();
    const writer = await writerWith([['Un', ['a']]], journal);
    const host = mountWorkspace(writer);
    journal.onMark = () => unmount(host);
    await step(() => kindButton('Série').click());
    await step(() => writer.settle());
    expect(notice()).toBe('');
    expect(writer.work.series).toBeUndefined();
  });

  test('the text language is the work’s, else the interface’s, and is written to the details', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    mountWorkspace(writer, 'plan', 'en');
    const button = (name: string) => byText<HTMLButtonElement>(document, '.plan-language button', name);
    expect(button('English').getAttribute('aria-pressed')).toBe('true');
    await step(() => button('Français').click());
    expect(writer.work.details?.language).toBe('fr');
    expect(button('Français').getAttribute('aria-pressed')).toBe('true');
    expect(document.querySelector('.plan-structure h4')!.textContent).toBe('Work organization');
  });
});
