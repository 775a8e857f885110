import { render } from 'preact';
import { inLanguage } from '../base';
import { act } from 'preact/test-utils';
import * as Y from 'yjs';
import { addScene, createReference, initializeWork, readWorkView, setSceneTrashed, toSnapshot, type Snapshot, type WorkView } from '../model';
import type { VersionKind, VersionRecord } from '../storage';
import type { VersionReading } from '../writer';
import { HistoryPanel } from './history-panel';
import type { HistoryPanelProps, HistoryWriter } from './types';
import { deferred, type Deferred } from '../testing';
import { HISTORY_TEXTS } from './texts';

const fr = HISTORY_TEXTS.fr;

/** A Writer stand-in: a live document for `work`, versions and readings the test answers by hand. */
class FakeWriter implements HistoryWriter {
  readonly doc = new Y.Doc();
  versions: VersionRecord[] = [];
  versionError: unknown = undefined;
  changeId = 0;
  readonly listeners = new Set<() => void>();
  readonly readings: { versionId: string; signal: AbortSignal | undefined; answer: Deferred<VersionReading> }[] = [];
  readonly checkpoint = vi.fn((_kind: VersionKind, _label?: string) => this.nextCheckpoint.promise);
  nextCheckpoint = deferred<VersionRecord>();
  readonly restoreVersion = vi.fn((_v: string, _s: string, _r?: number) => this.nextRestore.promise);
  readonly restoreOutlineVersion = vi.fn((_v: string, _r?: number) => this.nextRestore.promise);
  readonly restoreWorkVersion = vi.fn((_v: string, _r?: number) => this.nextRestore.promise);
  nextRestore = deferred<void>();

  constructor() {
    initializeWork(this.doc, 'Titre', 'Chapitre I', 'Première scène');
  }

  get work(): WorkView {
    return readWorkView(this.doc);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  versionReading(versionId: string, signal?: AbortSignal): Promise<VersionReading> {
    const answer = deferred<VersionReading>();
    this.readings.push({ versionId, signal, answer });
    return answer.promise;
  }

  /** A change of the work, as a keystroke or a sync update would make it. */
  change(): void {
    this.changeId++;
    for (const l of this.listeners) l();
  }
}

let container: HTMLElement;
let notices: string[];

beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
  notices = [];
});

afterEach(() => {
  render(null, container);
  container.remove();
});

const version = (n: number, kind: VersionKind = 'manual', label = ''): VersionRecord => ({
  id: `version-${n}`,
  head: n,
  createdAt: Date.UTC(2024, 2, 1, 9, n % 60),
  kind,
  label,
});

async function show(writer: FakeWriter, props: Partial<HistoryPanelProps> = {}) {
  const sceneId = 'sceneId' in props ? props.sceneId! : writer.work.scenes[0].id;
  const all: HistoryPanelProps = { writer, language: 'fr', sceneId, showNotice: (text) => notices.push(inLanguage(text, props.language ?? "fr")), ...props };
  await act(() => render(<HistoryPanel {...all} />, container));
  return (next: Partial<HistoryPanelProps>) => act(() => render(<HistoryPanel {...all} {...next} />, container));
}

const $ = <E extends Element = HTMLElement>(selector: string) => container.querySelector<E>(selector);
const $$ = (selector: string) => [...container.querySelectorAll<HTMLElement>(selector)];

function button(text: string): HTMLButtonElement {
  const found = [...container.querySelectorAll('button')].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}

const click = (target: HTMLElement) => act(() => target.click());
const settle = () => act(async () => await new Promise((r) => setTimeout(r, 0)));

async function answer(writer: FakeWriter, snapshot: Snapshot, index = writer.readings.length - 1) {
  writer.readings[index].answer.resolve({ snapshot, contributions: null, publication: null });
  await settle();
}

/** Opens the version `v` of a writer holding one version and answers the reading with the current work. */
async function readCurrent(writer: FakeWriter, props: Partial<HistoryPanelProps> = {}) {
  const snapshot = toSnapshot(writer.work);
  writer.versions = [version(1)];
  const rerender = await show(writer, props);
  await click($('.version-item')!);
  await answer(writer, snapshot);
  return { snapshot, rerender };
}

describe('keeping a moment', () => {
  test('one press makes one manual version, shows its progress, then the notice', async () => {
    const writer = new FakeWriter();
    await show(writer);
    expect($('.history-empty')!.textContent).toBe(fr.empty);
    await click(button(fr.keep));
    await click(button(fr.keep));
    expect(writer.checkpoint).toHaveBeenCalledTimes(1);
    expect(writer.checkpoint).toHaveBeenCalledWith('manual', '');
    expect($('.history-keep [aria-busy="true"]')!.textContent).toBe(fr.keeping);
    writer.versions = [version(1)];
    writer.nextCheckpoint.resolve(version(1));
    await settle();
    expect(notices).toEqual([fr.kept]);
    expect($('.history-keep [role="status"]')).toBeNull();
    expect($$('.version-item')).toHaveLength(1);
  });

  test('a failed keep and a version error both show the version failure', async () => {
    const writer = new FakeWriter();
    await show(writer);
    await click(button(fr.keep));
    writer.nextCheckpoint.reject(new Error('disk full'));
    await settle();
    expect(notices).toEqual([fr.versionFailed]);
    expect($('.history-error')).toBeNull();
    writer.versionError = new Error('automatic version failed');
    await act(() => writer.change());
    expect($('.history-error')!.textContent).toBe(fr.versionFailed);
  });
});

describe('the version list', () => {
  test('pages of forty, newest first, with labels, kind names and the range', async () => {
    const writer = new FakeWriter();
    writer.versions = Array.from({ length: 85 }, (_, i) => version(85 - i, i === 0 ? 'manual' : 'automatic', i === 0 ? 'Avant remplacement' : ''));
    await show(writer);
    const labels = () => $$('.version-item .version-label').map((e) => e.textContent);
    expect(labels()).toHaveLength(40);
    expect(labels().slice(0, 2)).toEqual(['Avant remplacement', 'Version automatique']);
    expect($('.version-range')!.textContent).toBe('1–40 / 85');
    expect(button(fr.newer).disabled).toBe(true);
    await click(button(fr.older));
    await click(button(fr.older));
    expect($('.version-range')!.textContent).toBe('81–85 / 85');
    expect(labels()).toHaveLength(5);
    expect(button(fr.older).disabled).toBe(true);
    const time = $('.version-item time')!;
    expect(time.getAttribute('datetime')).toBe(new Date(writer.versions[80].createdAt).toISOString());
    expect(time.textContent).toBe(new Intl.DateTimeFormat('fr', { dateStyle: 'medium', timeStyle: 'short' }).format(writer.versions[80].createdAt));
  });

  test('English names the kinds and the pager in English', async () => {
    const writer = new FakeWriter();
    writer.versions = (['opening', 'automatic', 'manual', 'before-restore', 'before-import'] as const).map((k, i) => version(i, k));
    await show(writer, { language: 'en' });
    expect($$('.version-label').map((e) => e.textContent)).toEqual(['First version', 'Automatic version', 'Kept version', 'Before restoration', 'Before import']);
    expect($('.version-pager')).toBeNull();
  });
});

describe('reading a version', () => {
  test('cancelling a reading aborts it and drops its late answer', async () => {
    const writer = new FakeWriter();
    writer.versions = [version(1)];
    await show(writer);
    await click($('.version-item')!);
    expect($('.version-loading')!.getAttribute('aria-busy')).toBe('true');
    expect($('.version-loading span')!.textContent).toBe(fr.reading);
    await click(button(fr.cancel));
    expect(writer.readings[0].signal!.aborted).toBe(true);
    await answer(writer, toSnapshot(writer.work));
    expect($('.version-loading')).toBeNull();
    expect($('.version-reading')).toBeNull();
    expect(notices).toEqual([]);
  });

  test('choosing another version replaces the reading under way; pressing the same one again is ignored', async () => {
    const writer = new FakeWriter();
    writer.versions = [version(2), version(1)];
    await show(writer);
    const [newer, older] = $$('.version-item');
    await click(newer);
    await click(newer);
    expect(writer.readings).toHaveLength(1);
    await click(older);
    expect(writer.readings.map((r) => r.versionId)).toEqual(['version-2', 'version-1']);
    expect(writer.readings[0].signal!.aborted).toBe(true);
    expect(older.getAttribute('aria-pressed')).toBe('true');
  });

  test('a failed reading shows the version failure', async () => {
    const writer = new FakeWriter();
    writer.versions = [version(1)];
    await show(writer);
    await click($('.version-item')!);
    writer.readings[0].answer.reject(new Error('MIRL_INVALID_VERSION'));
    await settle();
    expect(notices).toEqual([fr.versionFailed]);
    expect($('.version-loading')).toBeNull();
  });

  test('changing the open scene resets the panel and cancels the reading under way', async () => {
    const writer = new FakeWriter();
    const other = addScene(writer.doc, writer.work.chapters[0], 'Autre');
    writer.versions = [version(1)];
    const rerender = await show(writer);
    await click($('.version-item')!);
    await rerender({ sceneId: other });
    expect(writer.readings[0].signal!.aborted).toBe(true);
    expect($('.version-loading')).toBeNull();
    await click($('.version-item')!);
    await answer(writer, toSnapshot(writer.work));
    expect($('.version-reading')).not.toBeNull();
    await rerender({ sceneId: writer.work.scenes[0].id });
    expect($('.version-reading')).toBeNull();
  });

  test('the reading shows the version, the open scene first, and what each scene is now', async () => {
    const writer = new FakeWriter();
    const [first] = writer.work.scenes;
    first.text.insert(0, 'Il était une fois.');
    const chapter = writer.work.chapters[0];
    const empty = addScene(writer.doc, chapter, 'Vide');
    const trashedThen = addScene(writer.doc, chapter, 'Jetée');
    setSceneTrashed(writer.doc, trashedThen, true);
    const gone = addScene(writer.doc, chapter, 'Disparue');
    createReference(writer.doc, 'character', 'Alice');
    const snapshot = toSnapshot(writer.work);
    setSceneTrashed(writer.doc, gone, true);
    const later = addScene(writer.doc, chapter, 'Nouvelle');
    writer.versions = [version(1, 'manual', 'Avant la fin')];
    await show(writer, { sceneId: later });
    await click($('.version-item')!);
    await answer(writer, snapshot);

    expect($('.version-reading-note')!.textContent).toBe(fr.readingNote);
    expect($('.version-reading-title .version-label')!.textContent).toBe('Avant la fin');
    expect(document.activeElement).toBe($('.version-reading-title'));
    const select = $<HTMLSelectElement>('.version-scene-picker select')!;
    expect([...select.options].map((o) => o.text)).toEqual([
      'Chapitre I · Première scène',
      'Chapitre I · Vide',
      'Chapitre I · Jetée — À la corbeille à ce moment',
      'Chapitre I · Disparue',
      'Chapitre I · Nouvelle — Cette scène n’existait pas à ce moment.',
    ]);
    // The open scene comes first, absent from the version: nothing to read or restore.
    expect(select.value).toBe(later);
    expect($('.version-scene-absent')!.textContent).toBe(fr.notThen);
    expect($$('.version-scene .restore-button')).toHaveLength(0);

    const pick = async (id: string) => {
      select.value = id;
      await act(() => void select.dispatchEvent(new Event('change')));
    };
    await pick(first.id);
    expect($('.text-pages-box')!.textContent).toBe('Il était une fois.');
    expect($('.version-scene .restore-button')!.textContent).toBe(fr.restoreScene);
    await pick(empty);
    expect($('.text-pages-empty')!.textContent).toBe(fr.emptyScene);
    for (const inactive of [trashedThen, gone]) {
      await pick(inactive);
      expect($('.version-scene-inactive')!.textContent).toBe(fr.notActive);
      expect($$('.version-scene .restore-button')).toHaveLength(0);
    }

    expect($$('.version-outline > ol > li').map((li) => li.textContent)).toEqual(['Chapitre IPremière scèneVideDisparue']);
    const n = (x: number) => new Intl.NumberFormat('fr').format(x);
    expect($('.version-counts')!.textContent).toBe(
      `${n(4)} scènes, corbeille comprise · ${n(18)} caractères dans ce moment · ${n(1)} Fiche`,
    );
  });

  test('a long scene text reads in pages of 8000 characters', async () => {
    const writer = new FakeWriter();
    writer.work.scenes[0].text.insert(0, 'a'.repeat(8000) + 'b'.repeat(8000) + 'c');
    await readCurrent(writer);
    const text = () => $('.text-pages-box')!.textContent!;
    expect(text()).toBe('a'.repeat(8000));
    expect(button(fr.previousPage).disabled).toBe(true);
    await click(button(fr.nextPage));
    await click(button(fr.nextPage));
    expect(text()).toBe('c');
    expect($('.text-pages nav [role="status"]')!.textContent).toBe('3 / 3');
    expect(button(fr.nextPage).disabled).toBe(true);
  });

  test('the comparison slot gets the version text and the current text of an active scene', async () => {
    const writer = new FakeWriter();
    const scene = writer.work.scenes[0];
    scene.text.insert(0, 'Avant');
    const renderComparison = vi.fn(() => <p class="probe">comparaison</p>);
    const snapshot = toSnapshot(writer.work);
    scene.text.insert(5, ' après');
    writer.versions = [version(1)];
    await show(writer, { renderComparison });
    await click($('.version-item')!);
    await answer(writer, snapshot);
    expect($('.version-comparison .probe')).not.toBeNull();
    expect(renderComparison).toHaveBeenLastCalledWith({ sceneId: scene.id, versionText: 'Avant', currentText: 'Avant après' });
  });
});

describe('restoring', () => {
  const kinds = [
    { name: 'scene', label: fr.restoreScene, question: fr.confirmScene, method: 'restoreVersion' as const },
    { name: 'outline', label: fr.restoreOutline, question: fr.confirmOutline, method: 'restoreOutlineVersion' as const },
    { name: 'work', label: fr.restoreWork, question: fr.confirmWork, method: 'restoreWorkVersion' as const },
  ];

  test.each(kinds)('a $name restore asks first, then runs once with the remembered revision', async ({ label, question, method }) => {
    const writer = new FakeWriter();
    writer.changeId = 7;
    await readCurrent(writer);
    await click(button(label));
    const confirm = $('.version-confirm')!;
    expect(confirm.querySelector('p')!.textContent).toBe(question);
    await click(button(fr.cancel));
    expect($('.version-confirm')).toBeNull();
    expect(writer[method]).not.toHaveBeenCalled();

    await click(button(label));
    await click(button(fr.confirm));
    await click(button(fr.confirm));
    expect(writer[method]).toHaveBeenCalledTimes(1);
    const expected = method === 'restoreVersion' ? ['version-1', writer.work.scenes[0].id, 7] : ['version-1', 7];
    expect(writer[method]).toHaveBeenCalledWith(...expected);
    expect($('.version-confirm [aria-busy="true"]')!.textContent).toBe(fr.restoring);
    expect($$('.version-item').every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    writer.nextRestore.resolve();
    await settle();
    expect(notices).toEqual([fr.restored]);
    expect($('.version-confirm')).toBeNull();
  });

  test.each([
    ['capacity', new Error('MIRL_WORK_CAPACITY'), 'Cette restauration dépasse la capacité de cet ouvrage. Le manuscrit actuel n’a pas été modifié.'],
    ['a change during the restore', new Error('MIRL_CHANGED_DURING_RESTORE'), fr.restoreFailed],
    ['a save error', new Error('QuotaExceededError'), fr.restoreFailed],
  ])('a refusal for %s shows its message', async (_name, error, message) => {
    const writer = new FakeWriter();
    await readCurrent(writer);
    await click(button(fr.restoreWork));
    await click(button(fr.confirm));
    writer.nextRestore.reject(error);
    await settle();
    expect(notices).toEqual([message]);
    expect(button(fr.restoreWork).disabled).toBe(false);
  });

  test('a change of the work disables every restore until the moment is chosen again', async () => {
    const writer = new FakeWriter();
    await readCurrent(writer);
    await click(button(fr.restoreOutline));
    await act(() => writer.change());
    expect($('.version-changed')!.textContent).toBe(fr.changed);
    expect(button(fr.confirm).disabled).toBe(true);
    expect([fr.restoreScene, fr.restoreWork].map((l) => button(l).disabled)).toEqual([true, true]);

    await click($('.version-item')!);
    await answer(writer, toSnapshot(writer.work));
    expect($('.version-changed')).toBeNull();
    expect($('.version-confirm')).toBeNull();
    await click(button(fr.restoreScene));
    await click(button(fr.confirm));
    expect(writer.restoreVersion).toHaveBeenCalledWith('version-1', writer.work.scenes[0].id, 1);
  });
});

describe('records sections', () => {
  test('opinions and contributions appear only with their slots; contributions follow the version read', async () => {
    const writer = new FakeWriter();
    await readCurrent(writer);
    expect($('.version-opinions')).toBeNull();
    expect($('.history-contributions')).toBeNull();
    expect($('.history-dates summary')!.textContent).toBe(fr.aboutDates);

    const writer2 = new FakeWriter();
    const renderContributions = vi.fn(() => null);
    const renderOpinions = vi.fn(() => null);
    writer2.versions = [version(1)];
    await show(writer2, { renderContributions, renderOpinions });
    expect(renderContributions).toHaveBeenLastCalledWith({ version: null, contributions: null, sceneId: writer2.work.scenes[0].id });
    await click($('.version-item')!);
    const contributions = { entries: [], invalid: 1 };
    const publication = { hash: 'h', entries: new Map(), reviewers: [], invalid: 2 };
    writer2.readings[0].answer.resolve({ snapshot: toSnapshot(writer2.work), contributions, publication });
    await settle();
    expect($('.version-opinions p')!.textContent).toBe(fr.opinionsNote);
    expect(renderOpinions).toHaveBeenLastCalledWith(publication);
    expect(renderContributions).toHaveBeenLastCalledWith({ version: version(1), contributions, sceneId: writer2.work.scenes[0].id });
  });
});
