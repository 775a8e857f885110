import { render } from 'preact';
import { act } from 'preact/test-utils';
import * as Y from 'yjs';
import { readWorkView, type WorkView } from '../model';
import type { EditResult, SaveState } from '../writer';
import { draftWork, FakeWorker } from './fixtures';
import { SearchPanel, type SearchPanelProps } from './search-panel';
import type { RememberedMatch } from './selection';
import { SEARCH_TEXTS } from './texts';
import type { SearchWriter } from './use-writer';

const fr = SEARCH_TEXTS.fr;

/** A Writer stand-in over a live document: the revision moves on every update. */
class FakeWriter implements SearchWriter {
  changeId = 0;
  state: SaveState = 'saved';
  readonly listeners = new Set<() => void>();
  replaceMatches = vi.fn(async (..._args: unknown[]): Promise<EditResult> => ({ count: 0, saved: true }));

  constructor(readonly doc: Y.Doc) {
    doc.on('update', () => {
      this.changeId++;
      this.notify();
    });
  }
  get work(): WorkView {
    return readWorkView(this.doc);
  }
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }
  notify(): void {
    for (const l of this.listeners) l();
  }
  /** One keystroke in the first scene. */
  type(): void {
    this.work.scenes[0].text.insert(0, 'x');
  }
}

let container: HTMLElement;
let notices: string[];
let chosen: RememberedMatch[];

beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
  notices = [];
  chosen = [];
});

async function show(writer: FakeWriter, props: Partial<SearchPanelProps> = {}) {
  await act(() =>
    render(
      <SearchPanel
        writer={writer}
        language="fr"
        onChoose={(m) => chosen.push(m)}
        showNotice={(text) => notices.push(text)}
        searchOptions={{ startWorker: () => new FakeWorker() }}
        {...props}
      />,
      container,
    ),
  );
}

const $ = <E extends Element = HTMLElement>(selector: string) => container.querySelector<E>(selector);
const $$ = (selector: string) => [...container.querySelectorAll<HTMLElement>(selector)];
const button = (text: string) => {
  const found = [...container.querySelectorAll('button')].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
};
const status = () => $('.search-status')!.textContent;
const replaceStatus = () => $('.search-replace-status')?.textContent ?? null;

async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await act(async () => await new Promise((r) => setTimeout(r, 10)));
  }
  throw new Error(`never saw ${what}`);
}

async function type(input: HTMLInputElement, value: string) {
  await act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const query = () => $<HTMLInputElement>('input[type="search"]')!;
const replacementField = () => $<HTMLInputElement>('.search-replace input[type="text"]')!;

describe('search panel', () => {
  test('finds, pages by 40 and numbers the results across pages', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['lac '.repeat(30)], Deux: ['lac '.repeat(11)] }));
    await show(writer);
    expect(document.activeElement).toBe(query());
    expect(status()).toBe(fr.hint);
    await type(query(), 'Lac');
    expect(status()).toBe(fr.finding);
    expect($('.search-panel')!.getAttribute('aria-busy')).toBe('true');
    await until(() => $$('.search-result').length === 40, 'the first page');
    expect(status()).toBe(`${fr.found} · 1–40`);
    expect($('.search-panel')!.hasAttribute('aria-busy')).toBe(false);
    expect($$('.search-result')[0].textContent).toContain('Un · 1');
    expect(button(fr.previousPage).disabled).toBe(true);

    await act(() => button(fr.nextPage).click());
    await until(() => status() === `${fr.found} · 41–41`, 'the second page');
    expect(button(fr.nextPage).disabled).toBe(true);
    await act(() => button(fr.previousPage).click());
    await until(() => status() === `${fr.found} · 1–40`, 'the first page again');

    // A change of the work returns to the first page and searches again.
    await act(() => button(fr.nextPage).click());
    await until(() => status() === `${fr.found} · 41–41`, 'the second page');
    await act(() => writer.type());
    await until(() => status() === `${fr.found} · 1–40`, 'the first page after a change');
  });

  test('says when nothing matches and when the search failed', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['rien ici'] }));
    const broken = new FakeWorker();
    broken.answer = () => ({ error: true });
    await show(writer, { searchOptions: { startWorker: () => broken } });
    await type(query(), 'lac');
    await until(() => status() === fr.failed, 'the failure');
    expect($('.search-status')!.getAttribute('role')).toBe('alert');

    render(null, container);
    await show(writer);
    await type(query(), 'lac');
    await until(() => status() === fr.none, 'no match');
    expect($('.search-heading')).toBeNull();
  });

  test('choosing a result hands its passage over, unless the work moved since', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['Le lac dort.'] }));
    await show(writer);
    await type(query(), 'lac');
    await until(() => $$('.search-result').length === 1, 'the result');
    expect($('.search-result mark')!.textContent).toBe('lac');
    const sceneId = writer.work.scenes[0].id;
    await act(() => $$('.search-result')[0].click());
    expect(chosen).toEqual([{ sceneId, from: 3, to: 6, text: 'lac', revision: writer.changeId }]);

    // The document moves; the list is about to be replaced, but a click lands first.
    const stale = $$('.search-result')[0];
    writer.changeId++;
    await act(() => stale.click());
    expect(notices).toEqual([fr.textChanged]);
    expect(chosen).toHaveLength(1);
  });

  test('the inline form shows only its field until something is typed, and takes no focus', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['lac'] }));
    await show(writer, { inline: true });
    expect(document.activeElement).not.toBe(query());
    expect($('.search-status')).toBeNull();
    expect($('.search-replace')).toBeNull();
    await type(query(), 'l');
    expect($('.search-status')).not.toBeNull();
  });
});

describe('replacement', () => {
  async function previewed(writer: FakeWriter, q: string, replacement: string) {
    await show(writer);
    await type(query(), q);
    await type(replacementField(), replacement);
    await act(() => button(fr.preview).click());
    expect(replaceStatus()).toBe(fr.preparing);
    await until(() => replaceStatus() !== fr.preparing, 'the preview');
  }

  test('previews, confirms with the preview’s revision and label, and reports the saved count', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['Marie et marie.'], Deux: ['MARIE'] }));
    writer.replaceMatches.mockResolvedValue({ count: 3, saved: true });
    await previewed(writer, 'marie', 'Jeanne');
    expect($('.replacement-preview .search-count')!.textContent).toBe(`3 · ${fr.inWork}`);
    expect($$('.replacement-item ins').map((e) => e.textContent)).toEqual(['Jeanne', 'Jeanne', 'Jeanne']);
    expect($$('.replacement-item del').map((e) => e.textContent)).toEqual(['Marie', 'marie', 'MARIE']);
    const revision = writer.changeId;
    await act(() => button(fr.confirm).click());
    await until(() => replaceStatus() === `3 · ${fr.saved}`, 'the saved count');
    const [items, replacement, expected, label] = writer.replaceMatches.mock.calls[0] as [{ text: string }[], string, number, string];
    expect(items.map((i) => i.text)).toEqual(['Marie', 'marie', 'MARIE']);
    expect([replacement, expected, label]).toEqual(['Jeanne', revision, 'Avant remplacement']);
    expect($('.replacement-preview')).toBeNull();
  });

  test('nothing to change when every match already reads as the replacement, and “Supprimer” for an empty one', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['lac lac'] }));
    await previewed(writer, 'lac', 'lac');
    expect($('.replacement-preview .search-count')!.textContent).toBe(fr.nothingToChange);
    expect(button(fr.confirm).disabled).toBe(true);

    await type(replacementField(), '');
    expect($('.replacement-preview')).toBeNull();
    await act(() => button(fr.preview).click());
    await until(() => $('.replacement-preview') !== null, 'the preview');
    expect($$('.replacement-delete').map((e) => e.textContent)).toEqual([fr.delete, fr.delete]);
  });

  test('one keystroke in the manuscript hides the preview and forbids confirming', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['lac'] }));
    await previewed(writer, 'lac', 'mer');
    expect($('.replacement-preview')).not.toBeNull();
    await act(() => writer.type());
    expect($('.replacement-preview')).toBeNull();
    expect(replaceStatus()).toBe(fr.workChanged);
    expect(writer.replaceMatches).not.toHaveBeenCalled();
  });

  test('more than 5000 occurrences are refused before any preview', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['a '.repeat(5001)] }));
    await previewed(writer, 'a', 'b');
    expect(replaceStatus()).toBe(fr.tooMany);
    expect($('.replacement-preview')).toBeNull();
  });

  test.each([
    ['MIRL_CHANGED_DURING_REPLACEMENT', fr.workChanged],
    ['MIRL_REPLACEMENT_LIMIT', fr.replaceFailed],
    ['MIRL_EXPORT_LIMIT', fr.replaceFailed],
  ])('a refusal %s says so', async (code, text) => {
    const writer = new FakeWriter(draftWork({ Un: ['lac'] }));
    writer.replaceMatches.mockRejectedValue(new Error(code));
    await previewed(writer, 'lac', 'mer');
    await act(() => button(fr.confirm).click());
    await until(() => replaceStatus() === text, text);
  });

  test('a replacement not yet saved says so until the Writer has saved', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['lac'] }));
    writer.replaceMatches.mockImplementation(async () => {
      writer.state = 'pending';
      return { count: 1, saved: false };
    });
    await previewed(writer, 'lac', 'mer');
    await act(() => button(fr.confirm).click());
    await until(() => replaceStatus() === fr.notSaved, 'the unsaved alert');
    expect($('.search-replace-status')!.getAttribute('role')).toBe('alert');
    writer.state = 'saved';
    await act(() => writer.notify());
    expect(replaceStatus()).toBe(`1 · ${fr.saved}`);
  });

  test('while an operation runs every control waits, and typing drops the preview', async () => {
    const writer = new FakeWriter(draftWork({ Un: ['lac'] }));
    let finish!: (r: EditResult) => void;
    writer.replaceMatches.mockImplementation(() => new Promise((resolve) => (finish = resolve)));
    await previewed(writer, 'lac', 'mer');
    await act(() => button(fr.confirm).click());
    expect(replaceStatus()).toBe(fr.saving);
    expect(query().disabled && replacementField().disabled && button(fr.confirm).disabled && button(fr.cancel).disabled).toBe(true);
    await act(() => button(fr.confirm).click());
    expect(writer.replaceMatches).toHaveBeenCalledTimes(1);
    await act(async () => finish({ count: 1, saved: true }));
    expect(query().disabled).toBe(false);

    await act(() => button(fr.preview).click());
    await until(() => $('.replacement-preview') !== null, 'a new preview');
    await type(query(), 'la');
    expect($('.replacement-preview')).toBeNull();
    expect(replaceStatus()).toBeNull();
  });
});
