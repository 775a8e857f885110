import { render } from 'preact';
import { inLanguage } from '../base';
import * as Y from 'yjs';
import { initializeWork } from '../model';
import { openJournal } from '../storage';
import { deleteCreatedDatabases, freshWorkId } from '../storage/test-helpers';
import { Writer } from '../writer';
import { HistoryPanel } from './history-panel';
import { HISTORY_TEXTS } from './texts';

const fr = HISTORY_TEXTS.fr;
const writers: Writer[] = [];
let container: HTMLElement;

beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
});

afterEach(async () => {
  render(null, container);
  container.remove();
  for (const w of writers.splice(0)) w.close();
  await deleteCreatedDatabases();
});

async function open(id: string): Promise<Writer> {
  const writer = await Writer.open(await openJournal(id), (doc: Y.Doc) => initializeWork(doc, 'Titre', 'Chapitre I', 'Première scène'));
  writers.push(writer);
  return writer;
}

/** Polls until `find` answers something, for the renders and journal writes in between. */
async function until<T>(find: () => T | null | undefined | false, what: string): Promise<T> {
  for (let i = 0; i < 500; i++) {
    const found = find();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`never saw ${what}`);
}

const button = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text && !b.disabled);

test('keep a moment, change the text, read the moment and restore its scene', async () => {
  const id = freshWorkId();
  const writer = await open(id);
  const scene = writer.work.scenes[0];
  scene.text.insert(0, 'Le matin.');
  await writer.flush();
  const notices: string[] = [];
  render(<HistoryPanel writer={writer} language="fr" sceneId={scene.id} showNotice={(t) => notices.push(inLanguage(t, 'fr'))} />, container);

  (await until(() => button(fr.keep), 'the keep button')).click();
  await until(() => notices.includes(fr.kept), 'the kept notice');
  expect(writer.versions.map((v) => v.kind)).toEqual(['manual', 'opening']);

  scene.text.insert(scene.text.length, ' Puis le soir.');
  await writer.flush();
  (await until(() => container.querySelector<HTMLButtonElement>('.version-item'), 'the version list')).click();
  const text = await until(() => container.querySelector('.text-pages-box'), 'the version text');
  expect(text.textContent).toBe('Le matin.');

  (await until(() => button(fr.restoreScene), 'the restore button')).click();
  (await until(() => button(fr.confirm), 'the confirmation')).click();
  await until(() => notices.includes(fr.restored), 'the restored notice');
  expect(writer.work.scenes[0].text.toString()).toBe('Le matin.');
  await until(() => container.querySelector('.version-item .version-label')?.textContent === fr.kindNames['before-restore'], 'the new version');

  // The restore is in the journal: the work reopens with the old text, and the newer one is kept as a version.
  render(null, container);
  const before = writer.versions[0];
  writer.close();
  const reopened = await open(id);
  expect(reopened.work.scenes[0].text.toString()).toBe('Le matin.');
  expect(await reopened.versionText(before.id, scene.id)).toBe('Le matin. Puis le soir.');
});
