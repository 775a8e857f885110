// Replacing across a real work in Chromium: the real worker, the real Writer
// on its encrypted journal, and the undo an author would press.
import { render } from 'preact';
import * as Y from 'yjs';
import { initializeFromDraft } from '../model';
import { openJournal } from '../storage';
import { deleteCreatedDatabases, freshWorkId } from '../storage/test-helpers';
import { Writer } from '../writer';
import { SearchPanel } from './search-panel';
import { SEARCH_TEXTS } from './texts';

const fr = SEARCH_TEXTS.fr;
const startWorker = () => new Worker(new URL('../workers/search.ts', import.meta.url), { type: 'module' });
let container: HTMLElement;
let writer: Writer;

beforeEach(async () => {
  container = document.createElement('div');
  document.body.append(container);
  writer = await Writer.open(await openJournal(freshWorkId()), (doc: Y.Doc) =>
    initializeFromDraft(doc, {
      title: 'Le lac',
      chapters: [
        { title: 'Chapitre I', scenes: [{ title: 'Matin', text: 'Marie regarde le lac. marie sourit.' }] },
        { title: 'Chapitre II', scenes: [{ title: 'Soir', text: 'MARIE rentre.' }, { title: 'Nuit', text: 'Personne.' }] },
      ],
    }),
  );
});

afterEach(async () => {
  render(null, container);
  container.remove();
  writer.close();
  await deleteCreatedDatabases();
});

async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 500; i++) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`never saw ${what}`);
}

const $ = <E extends Element = HTMLElement>(selector: string) => container.querySelector<E>(selector);
const button = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text)!;
const fill = (input: HTMLInputElement, value: string) => {
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
};
const texts = () => writer.work.scenes.map((s) => s.text.toString());

async function preview(query: string, replacement: string) {
  render(<SearchPanel writer={writer} language="fr" onChoose={() => {}} showNotice={() => {}} searchOptions={{ startWorker }} />, container);
  fill($<HTMLInputElement>('input[type="search"]')!, query);
  $<HTMLDetailsElement>('.search-replace')!.open = true;
  await until(() => $('.search-replace input[type="text"]') !== null, 'the replacement field');
  fill($<HTMLInputElement>('.search-replace input[type="text"]')!, replacement);
  await until(() => !button(fr.preview).disabled, 'the preview button');
  button(fr.preview).click();
  await until(() => $('.replacement-preview') !== null || $('.search-replace-status.search-alert') !== null, 'the preview');
}

test('replaces across scenes as one version, and one undo per scene restores it', async () => {
  const versionsBefore = writer.versions.length;
  await preview('marie', 'Jeanne');
  expect($('.replacement-preview .search-count')!.textContent).toBe(`3 · ${fr.inWork}`);
  button(fr.confirm).click();
  await until(() => $('.search-replace-status')?.textContent === `3 · ${fr.saved}`, 'the saved count');
  expect(texts()).toEqual(['Jeanne regarde le lac. Jeanne sourit.', 'Jeanne rentre.', 'Personne.']);
  expect(writer.versions.length).toBe(versionsBefore + 1);
  expect(writer.versions[0]).toMatchObject({ kind: 'manual', label: 'Avant remplacement' });

  // One undo in the first scene restores both of its passages, and only that scene.
  writer.undoFor(writer.work.scenes[0].text).undo();
  expect(texts()).toEqual(['Marie regarde le lac. marie sourit.', 'Jeanne rentre.', 'Personne.']);
  writer.undoFor(writer.work.scenes[1].text).undo();
  expect(texts()[1]).toBe('MARIE rentre.');
});

test('the preview goes stale after one keystroke and cannot be confirmed', async () => {
  await preview('lac', 'étang');
  expect($('.replacement-preview')).not.toBeNull();
  writer.work.scenes[2].text.insert(0, 'x');
  await until(() => $('.replacement-preview') === null, 'the preview hidden');
  expect($('.search-replace-status')!.textContent).toBe(fr.workChanged);
  expect(button(fr.confirm)).toBeUndefined();
  expect(texts()[0]).toContain('lac');
});
