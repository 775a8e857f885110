import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { ImportDraft } from '../model';
import { ImportControl, type ImportControlProps, type ReadDraft } from './import-control';

const DRAFT: ImportDraft = {
  title: 'Le Livre',
  chapters: [
    { title: 'Un', scenes: [{ title: 'Début', text: 'é'.repeat(450) }, { title: 'Suite', text: 'x' }] },
    { title: 'Deux', scenes: [] },
  ],
};

/** A read the test settles by hand, recording its signals. */
function manualRead() {
  const calls: { file: File; signal: AbortSignal; resolve(d: ImportDraft): void; reject(e: unknown): void }[] = [];
  const read: ReadDraft = (file, signal) => new Promise((resolve, reject) => calls.push({ file, signal, resolve, reject }));
  return { read, calls };
}

const flush = () => act(async () => { await new Promise((r) => setTimeout(r, 0)); });
const dialog = () => document.querySelector<HTMLElement>('.import-dialog');
const alertText = () => document.querySelector('[role="alert"]')?.textContent ?? null;
const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent === text)!;

function mount(props: ImportControlProps) {
  const host = document.createElement('div');
  document.body.append(host);
  act(() => render(<ImportControl {...props} />, host));
  return host;
}

async function choose(name: string) {
  const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
  Object.defineProperty(input, 'files', { configurable: true, value: [new File(['x'], name)] });
  await act(() => {
    input.dispatchEvent(new Event('change'));
  });
}

function addMode(overrides: Partial<Extract<ImportControlProps, { mode: 'add' }>> = {}) {
  const added: string[] = [];
  const notices: string[] = [];
  const drafts: ImportDraft[] = [];
  const { read, calls } = manualRead();
  let answer: () => Promise<{ sceneId: string; saved: boolean }> = async () => ({ sceneId: 's1', saved: true });
  mount({
    mode: 'add',
    language: 'fr',
    read,
    importDraft: (d) => (drafts.push(d), answer()),
    onAdded: (id) => added.push(id),
    showNotice: (t) => notices.push(t),
    ...overrides,
  });
  return { added, notices, drafts, calls, answerWith: (f: typeof answer) => (answer = f) };
}

test('add mode: the file chooser, the reading state, then the dialog showing the draft', async () => {
  const { calls } = addMode();
  const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
  expect(input.accept).toBe('.txt,.md,.fountain,.docx,text/plain,text/markdown,application/vnd.openxmlformats-officedocument.wordprocessingml.document');
  expect(input.getAttribute('aria-label')).toBe('Choisir un fichier texte, Markdown, Fountain ou Word');
  expect(button('Ajouter un texte…').disabled).toBe(false);
  await choose('livre.docx');
  expect(input.value).toBe('');
  expect(document.querySelector('[role="status"]')!.textContent).toBe('Lecture du manuscrit…');
  expect(button('Ajouter un texte…').disabled).toBe(true);
  calls[0].resolve(DRAFT);
  await flush();
  const d = dialog()!;
  expect(d.classList.contains('inline-action')).toBe(true);
  expect(d.querySelector('h4')!.textContent).toBe('Ajouter un texte…');
  expect(d.querySelector('.import-title')!.textContent).toBe('Le Livre');
  const explanation = document.getElementById(d.getAttribute('aria-describedby')!)!;
  expect(explanation.textContent).toBe('Ces chapitres et scènes seront ajoutés à cet ouvrage. Le texte actuel sera conservé. Aucun fichier n’est envoyé.');
  expect(d.querySelector('.import-note')!.textContent).toMatch(/^Seuls le texte du corps et les titres sont repris\./);
  expect([...d.querySelectorAll('.import-outline > li > strong')].map((s) => s.textContent)).toEqual(['Un', 'Deux']);
  expect([...d.querySelectorAll('.import-outline li li')].map((s) => s.textContent)).toEqual(['Début', 'Suite']);
  expect(d.querySelector('.import-excerpt')!.textContent).toBe('é'.repeat(400));
  expect(document.activeElement).toBe(d);
});

test('add mode: confirming adds the draft, names the first scene and warns when not saved yet', async () => {
  const { calls, drafts, added, notices, answerWith } = addMode();
  await choose('livre.md');
  calls[0].resolve(DRAFT);
  await flush();
  expect(dialog()!.querySelector('.import-note')).toBeNull();
  let finish!: (v: { sceneId: string; saved: boolean }) => void;
  answerWith(() => new Promise((r) => (finish = r)));
  await act(() => button('Ajouter à l’ouvrage').click());
  expect(document.querySelector('.import-dialog [role="status"]')!.textContent).toBe('Enregistrement…');
  expect(button('Annuler').disabled && button('Ajouter à l’ouvrage').disabled).toBe(true);
  await act(() => button('Ajouter à l’ouvrage').click());
  await act(() => {
    dialog()!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  });
  expect(dialog()).not.toBeNull();
  finish({ sceneId: 'premiere', saved: false });
  await flush();
  expect(drafts).toEqual([DRAFT]);
  expect(added).toEqual(['premiere']);
  expect(notices).toEqual(['Le texte importé est ouvert mais pas encore enregistré. Réessayez l’enregistrement ou exportez-le avant de fermer.']);
  expect(dialog()).toBeNull();
});

test.each([
  ['MIRL_WORK_CAPACITY', 'Cet ajout dépasse la capacité de cet ouvrage. Rien n’a été importé. Vous pouvez importer ce texte dans un nouvel ouvrage depuis la Bibliothèque.'],
  ['Journal unavailable.', 'Import non confirmé. Consultez le plan et l’état d’enregistrement avant de réessayer.'],
])('a failed confirmation (%s) keeps the dialog with its alert, and a retry sends the same draft', async (code, message) => {
  const { calls, drafts, added, answerWith } = addMode();
  await choose('livre.txt');
  calls[0].resolve(DRAFT);
  await flush();
  answerWith(async () => { throw new Error(code); });
  await act(() => button('Ajouter à l’ouvrage').click());
  await flush();
  expect(alertText()).toBe(message);
  expect(dialog()).not.toBeNull();
  answerWith(async () => ({ sceneId: 's', saved: true }));
  await act(() => button('Ajouter à l’ouvrage').click());
  await flush();
  expect(drafts[0]).toBe(drafts[1]);
  expect(added).toEqual(['s']);
});

test.each([
  ['MIRL_IMPORT_UNSUPPORTED', 'Ce document Word contient des éléments non pris en charge : images, tableaux, notes, champs, listes automatiques, texte masqué ou modifications suivies. Aucun texte n’a été ajouté. Préparez une copie texte dans Word pour les conserver explicitement.'],
  ['MIRL_IMPORT_FORMAT', 'Ce fichier ne peut pas être ajouté. Choisissez un fichier texte, Markdown, Fountain ou Word non protégé, de moins de 8 Mo. Un document trop long, endommagé ou complexe peut être refusé.'],
  ['The encoded data was not valid for encoding utf-8', 'Ce fichier ne peut pas être ajouté. Choisissez un fichier texte, Markdown, Fountain ou Word non protégé, de moins de 8 Mo. Un document trop long, endommagé ou complexe peut être refusé.'],
])('a failed read (%s) shows its alert and leaves the control ready', async (code, message) => {
  const { calls } = addMode();
  await choose('notes.rtf');
  calls[0].reject(new Error(code));
  await flush();
  expect(alertText()).toBe(message);
  expect(button('Ajouter un texte…').disabled).toBe(false);
});

test('Escape and Cancel close the dialog and give the focus back to the button', async () => {
  const { calls } = addMode();
  for (const how of ['escape', 'cancel']) {
    await choose('livre.md');
    calls[calls.length - 1].resolve(DRAFT);
    await flush();
    const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    if (how === 'escape') {
      await act(() => {
        dialog()!.dispatchEvent(event);
      });
    }
    else await act(() => button('Annuler').click());
    await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(button('Ajouter un texte…'));
    if (how === 'escape') expect(event.defaultPrevented).toBe(true);
  }
});

test('one read at a time; leaving cancels the read and drops its result', async () => {
  const { calls } = addMode();
  await choose('a.md');
  await choose('b.md');
  expect(calls.map((c) => c.file.name)).toEqual(['a.md']);
  act(() => render(null, document.body.firstElementChild!));
  expect(calls[0].signal.aborted).toBe(true);
  calls[0].resolve(DRAFT);
  await flush();
  expect(document.body.textContent).toBe('');
});

test('new-work mode in English: its own button, chooser label, explanation and confirmation', async () => {
  const { read, calls } = manualRead();
  const opened: ImportDraft[] = [];
  mount({ mode: 'new', language: 'en', read, importNew: async (d) => (opened.push(d), 'id') });
  expect(document.querySelector('input[type="file"]')!.getAttribute('aria-label')).toBe('Import a work…');
  await act(() => button('Import a work…').click());
  await choose('book.docx');
  expect(document.querySelector('[role="status"]')!.textContent).toBe('Reading the manuscript…');
  calls[0].resolve(DRAFT);
  await flush();
  expect(dialog()!.querySelector('.import-explanation')!.textContent).toBe('A new work will be created. Your other texts remain unchanged. No file is sent.');
  expect(dialog()!.querySelector('.import-note')!.textContent).toBe(
    'Only body text and headings are imported. Page layout, visual styles and link destinations are not preserved; headers and footers are excluded.',
  );
  await act(() => button('Open this new work').click());
  await flush();
  expect(opened).toEqual([DRAFT]);
  expect(dialog()).toBeNull();
});
