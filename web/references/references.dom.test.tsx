import type * as Y from 'yjs';
import { createReference, setReferenceArchived } from '../model';
import { writerWith } from '../writer/testing';
import { byText, fillAndSubmit, mountWorkspace, step } from '../shell/testing';
import type { Writer } from '../writer';
import { ReferencesPanel, type CardEditorProps } from './references-panel';

const saved = vi.hoisted(() => ({ calls: [] as unknown[][], answer: (): Promise<boolean> => Promise.resolve(true) }));
vi.mock('../files', () => ({
  saveFile: (...args: unknown[]) => {
    saved.calls.push(args);
    return saved.answer();
  },
}));

// A plain stand-in for the manuscript editor.
function StandIn(props: CardEditorProps) {
  return <textarea aria-label={props.label} value={props.text.toString()} readOnly />;
}

let reported: (Y.UndoManager | null)[] = [];

function mount(writer: Writer) {
  reported = [];
  return mountWorkspace(writer, 'references', 'fr', {
    panels: { references: (ctx) => <ReferencesPanel ctx={ctx} editor={(p) => <StandIn {...p} />} onCardEditor={(m) => reported.push(m)} /> },
  });
}

const q = <E extends Element = HTMLElement>(selector: string) => document.querySelector<E>(selector);
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
const failure = 'Fiche non modifiée : vérifiez son titre et la limite de 500 fiches.';

async function choose(select: HTMLSelectElement, value: string) {
  await step(() => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

describe('the references panel', () => {
  test('creates a card, selects it, reports its editor and focuses "Écrire dans la fiche"; renames it', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    mount(writer);
    expect(q('.references-heading')!.textContent).toBe('Fiches actives');
    expect(q('.references-empty')!.textContent).toBe('Aucune fiche active. Ajoutez un personnage, un lieu ou une note.');
    expect(q('.reference-choose')).toBeNull();
    expect(q('.reference-toggle')).toBeNull();
    expect(q('.references-export')).toBeNull();

    const form = q<HTMLFormElement>('.reference-new')!;
    expect([...form.querySelectorAll('option')].map((o) => o.textContent)).toEqual(['Personnage', 'Lieu', 'Note']);
    await choose(form.querySelector('select')!, 'place');
    const submit = byText<HTMLButtonElement>(form, 'button', 'Créer la fiche');
    submit.focus();
    const title = form.querySelector<HTMLInputElement>('.reference-new-title')!;
    await step(() => {
      title.value = 'Le port';
      title.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await step(() => submit.click());
    const card = writer.work.references[0];
    expect([card.kind, card.title]).toEqual(['place', 'Le port']);
    expect(q('.reference-card-title')!.textContent).toBe('Le port');
    expect(q<HTMLSelectElement>('.reference-choose')!.selectedOptions[0].textContent).toBe('Lieu · Le port');
    expect(q('textarea')!.getAttribute('aria-label')).toBe('Texte de la fiche');
    expect(document.activeElement).toBe(q('.reference-write'));
    expect(reported.at(-1)).toBe(writer.undoFor(card.text));

    // The reported undo manager takes back typing in the card, not in the scene.
    const scene = writer.work.scenes[0].text;
    writer.doc.transact(() => scene.insert(0, 'scène '), null);
    writer.undoFor(scene).stopCapturing();
    writer.doc.transact(() => card.text.insert(0, 'Brume'), null);
    reported.at(-1)!.undo();
    expect([card.text.toString(), scene.toString()]).toEqual(['', 'scène ']);

    const rename = q<HTMLFormElement>('.reference-rename')!;
    await fillAndSubmit(rename, '   ');
    expect(q('.references-failure')!.textContent).toBe(failure);
    expect(writer.work.references[0].title).toBe('Le port');
    await fillAndSubmit(rename, 'Le vieux port');
    expect(q('.references-failure')).toBeNull();
    expect(q('.reference-card-title')!.textContent).toBe('Le vieux port');
  });

  test('archive and restore move between the views, with the toggle and the focus targets', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    const id = createReference(writer.doc, 'character', 'Anna');
    mount(writer);
    expect(q('.references-note')!.textContent).toBe('Choisissez une fiche ci-dessus pour la lire ou la modifier.');
    await choose(q<HTMLSelectElement>('.reference-choose')!, id);
    const archive = byText(document, '.reference-archive', 'Archiver la fiche');
    archive.focus();
    await step(() => archive.click());
    expect(writer.work.references[0].archived).toBe(true);
    expect(q('.references-empty')!.textContent).toBe('Aucune fiche active. Ajoutez un personnage, un lieu ou une note.');
    expect(document.activeElement).toBe(q('.reference-new-title'));
    const toggle = q<HTMLButtonElement>('.reference-toggle')!;
    expect([toggle.textContent, toggle.getAttribute('aria-pressed')]).toEqual(['Fiches archivées', 'false']);

    await step(() => toggle.click());
    expect(q('.references-heading')!.textContent).toBe('Fiches archivées');
    expect(q('.reference-toggle')!.getAttribute('aria-pressed')).toBe('true');
    expect(q('.reference-new')).toBeNull();
    await choose(q<HTMLSelectElement>('.reference-choose')!, id);
    const restore = byText(document, '.reference-archive', 'Restaurer');
    restore.focus();
    await step(() => restore.click());
    expect(writer.work.references[0].archived).toBe(false);
    expect(q('.references-empty')!.textContent).toBe('Aucune fiche archivée.');
    expect(document.activeElement).toBe(q('.reference-toggle'));
  });

  test('a card archived from elsewhere drops out of the selection', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    const id = createReference(writer.doc, 'note', 'Idée');
    mount(writer);
    await choose(q<HTMLSelectElement>('.reference-choose')!, id);
    expect(q('.reference-card')).not.toBeNull();
    await step(() => setReferenceArchived(writer.doc, id, true));
    expect(q('.reference-card')).toBeNull();
    expect(reported.at(-1)).toBeNull();
  });

  test('at 500 cards (200 archived) creation is off with the limit message; restoring still works', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    writer.doc.transact(() => {
      for (let i = 0; i < 500; i++) {
        const id = createReference(writer.doc, 'note', `Fiche ${i}`);
        if (i < 200) setReferenceArchived(writer.doc, id, true);
      }
    });
    mount(writer);
    expect(q('.references-limit')!.textContent).toBe('La limite de 500 fiches est atteinte, fiches archivées comprises.');
    expect(byText<HTMLButtonElement>(document, 'button', 'Créer la fiche').disabled).toBe(true);
    await step(() => q<HTMLElement>('.reference-toggle')!.click());
    expect(q('.references-limit')).toBeNull();
    const select = q<HTMLSelectElement>('.reference-choose')!;
    await choose(select, select.options[1].value);
    await step(() => byText(document, '.reference-archive', 'Restaurer').click());
    expect(writer.work.references.filter((c) => !c.archived).length).toBe(301);
  });

  test('a work whose every card is archived shows the toggle with the empty active view', async () => {
    const writer = await writerWith([['Un', ['a']]]);
    setReferenceArchived(writer.doc, createReference(writer.doc, 'place', 'Gare'), true);
    mount(writer);
    expect(q('.references-empty')!.textContent).toBe('Aucune fiche active. Ajoutez un personnage, un lieu ou une note.');
    expect(q('.reference-toggle')!.textContent).toBe('Fiches archivées');
  });

  test.each([
    ['saved', () => Promise.resolve(true), null],
    ['declined', () => Promise.resolve(false), null],
    ['failed', () => Promise.reject(new Error('MIRL_EXPORT_UNAVAILABLE')), 'Export indisponible. Les fiches restent dans l’ouvrage.'],
  ])('export %s', async (_, answer, shown) => {
    const writer = await writerWith([['Un', ['a']]]);
    createReference(writer.doc, 'character', 'Anna');
    mount(writer);
    saved.calls = [];
    saved.answer = answer;
    await step(() => byText(document, '.references-export button', 'Enregistrer les fiches (.json)').click());
    await step(() => undefined);
    expect(saved.calls.length).toBe(1);
    const [data, type, name, signal] = saved.calls[0];
    expect([type, name, signal instanceof AbortSignal]).toEqual(['application/json', 'references.json', true]);
    expect(JSON.parse(data as string).references[0].title).toBe('Anna');
    expect(texts('.references-export [role="alert"]')).toEqual(shown ? [shown] : []);
  });
});
