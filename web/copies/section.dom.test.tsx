import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { Language } from '../base';
import { CopiesManager } from './manager';
import { AutoCopySection } from './section';
import { COPIES_TEXTS } from './texts';
import { CODE_1, TOKEN_1, TestClock, TestFiles, TestLibrary, TestStore, folder, settled, testSeal } from './testing';

const BOOK = '11111111-1111-4111-8111-111111111111';
const fr = COPIES_TEXTS.fr;
const en = COPIES_TEXTS.en;

let container: HTMLElement;
beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
});
afterEach(() => {
  render(null, container);
  container.remove();
});

async function manager(withDestination: boolean) {
  const clock = new TestClock();
  const files = new TestFiles(clock);
  const store = new TestStore();
  if (withDestination) store.records.set(BOOK, { directory: folder(1, 'Clé USB'), code: CODE_1, token: TOKEN_1, slot: 0, savedAt: null });
  const m = new CopiesManager({ library: new TestLibrary(BOOK), files, clock, openStore: async () => store, seal: testSeal });
  m.start();
  await settled();
  return { m, clock, files, store };
}

function draw(m: CopiesManager, props: { archive?: { code: string } | null; stored?: boolean; panelBusy?: boolean; language?: Language } = {}) {
  act(() => {
    render(
      <AutoCopySection manager={m} language={props.language ?? 'fr'} archive={props.archive ?? null} stored={props.stored ?? false} panelBusy={props.panelBusy ?? false} />,
      container,
    );
  });
}
const buttons = () => [...container.querySelectorAll('button')].map((b) => `${b.textContent}${b.disabled ? ' (disabled)' : ''}`);
const status = () => container.querySelector('.auto-copy-status')?.textContent ?? null;
const flush = () => act(() => settled());

test('without a folder: nothing until an archive is prepared, then the note and a choice once the code is stored', async () => {
  const { m, files } = await manager(false);
  draw(m);
  expect(container.textContent).toBe('');
  draw(m, { archive: { code: CODE_1 } });
  expect(container.querySelector('.auto-copy-note')?.textContent).toBe(fr.note);
  expect(buttons()).toEqual(['Choisir un dossier… (disabled)']);
  draw(m, { archive: { code: CODE_1 }, stored: true });
  expect(buttons()).toEqual(['Choisir un dossier…']);

  files.picks = [folder(2, 'Nuage')];
  act(() => container.querySelector<HTMLButtonElement>('.auto-copy-choose')!.click());
  await flush();
  await flush();
  expect(container.querySelector('h4')?.textContent).toBe('Nuage');
  const time = new Intl.DateTimeFormat('fr', { dateStyle: 'short', timeStyle: 'short' }).format(m.destination!.savedAt!);
  expect(status()).toBe(`Copie actualisée · Dernière copie : ${time}`);
  expect(files.writes).toHaveLength(1);
  const fold = container.querySelector('details.auto-copy-code')!;
  expect(fold.querySelector('summary')?.textContent).toBe(fr.code);
  expect(fold.querySelector('textarea')?.value).toBe(CODE_1);
  expect(fold.textContent).toContain(fr.stopped);
});

test.each([
  ['pending', 'fr', 'Copie à actualiser', ['Ne plus actualiser']],
  ['permission', 'fr', 'Le dossier n’est pas accessible.', ['Autoriser le dossier', 'Choisir un autre dossier…', 'Ne plus actualiser']],
  ['failed', 'fr', 'La copie n’a pas pu être actualisée. Votre texte reste dans Mirl.', ['Réessayer', 'Choisir un autre dossier…', 'Ne plus actualiser']],
  ['permission', 'en', 'The folder is not accessible.', ['Allow folder access', 'Choose another folder…', 'Stop updating']],
  ['failed', 'en', 'The copy could not be updated. Your text remains in Mirl.', ['Retry', 'Choose another folder…', 'Stop updating']],
] as const)('with a folder, "%s" in %s shows its text and its ways out', async (phase, language, text, expected) => {
  const { m, clock, files } = await manager(true);
  if (phase === 'permission') files.permissionAnswer = 'denied';
  if (phase === 'failed') files.failWrite = 'MIRL_COPY_READBACK_FAILED';
  if (phase !== 'pending') await clock.advance(15_000);
  draw(m, { language });
  expect(m.phase).toBe(phase);
  expect(status()).toBe(text);
  expect(buttons()).toEqual(expected);
});

test('buttons are disabled while a copy is written or the panel is busy; retry writes a copy', async () => {
  const { m, clock, files } = await manager(true);
  files.failWrite = 'MIRL_COPY_READBACK_FAILED';
  await clock.advance(15_000);
  draw(m, { language: 'en', panelBusy: true });
  expect(buttons().every((b) => b.endsWith('(disabled)'))).toBe(true);
  draw(m, { language: 'en' });
  const held = files.holdNext();
  act(() => [...container.querySelectorAll('button')].find((b) => b.textContent === en.retry)!.click());
  await flush();
  expect(status()).toBe(en.phases.writing);
  expect(buttons()).toEqual(['Stop updating (disabled)']);
  held.resolve();
  await flush();
  expect(status()?.startsWith(`${en.phases.ready} · ${en.last} : `)).toBe(true);
  expect(buttons()).toEqual(['Stop updating']);
});
