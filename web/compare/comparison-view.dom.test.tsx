import { render } from 'preact';
import { act } from 'preact/test-utils';
import { compareTexts } from './compare-texts';
import { ComparisonView, type ComparisonViewProps } from './comparison-view';
import type { ComparisonWorker } from './run-comparison';
import { TextPagesView } from './text-pages-view';
import { COMPARE_TEXTS } from './texts';

const fr = COMPARE_TEXTS.fr;

/** A worker that answers with the real comparison when the test says so. */
class HeldWorker extends EventTarget implements ComparisonWorker {
  static last: HeldWorker;
  request: unknown;
  terminated = false;
  constructor() {
    super();
    HeldWorker.last = this;
  }
  postMessage(message: unknown): void {
    this.request = message;
  }
  terminate(): void {
    this.terminated = true;
  }
  answer(reply: unknown = compareTexts(this.request)): void {
    this.dispatchEvent(new MessageEvent('message', { data: reply }));
  }
}

let container: HTMLElement;
beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
});

const $ = <E extends Element = HTMLElement>(selector: string) => container.querySelector<E>(selector);
const button = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text)!;
const settle = () => act(async () => await new Promise((r) => setTimeout(r, 0)));

async function show(props: Partial<ComparisonViewProps> = {}) {
  const all: ComparisonViewProps = { before: 'Le lac dort.', after: 'Le lac veille.', language: 'fr', options: { startWorker: () => new HeldWorker() }, ...props };
  await act(() => render(<ComparisonView {...all} />, container));
  return (next: Partial<ComparisonViewProps>) => act(() => render(<ComparisonView {...all} {...next} />, container));
}

async function compare() {
  await act(() => button(fr.compare).click());
  HeldWorker.last.answer();
  await settle();
}

describe('comparison view', () => {
  test('runs on request and shows removed and added words with the note and legend', async () => {
    await show();
    await act(() => button(fr.compare).click());
    expect($('.comparison-status')!.textContent).toBe(fr.comparing);
    expect(button(fr.compare).disabled).toBe(true);
    HeldWorker.last.answer();
    await settle();
    expect($('.comparison-status')!.textContent).toBe('');
    expect($('.comparison-note')!.textContent).toBe(fr.note);
    expect($('.comparison-legend')!.innerHTML).toBe(`<del>${fr.removed}</del> · <ins>${fr.added}</ins>`);
    expect($('.comparison-text')!.innerHTML).toBe('Le lac <del>dort</del><ins>veille</ins>.');
    expect($('.comparison-text')!.getAttribute('aria-label')).toBe(fr.box);
    expect(HeldWorker.last.terminated).toBe(true);
  });

  test.each([
    ['identical texts', 'Même.', 'Même.', `${fr.note} ${fr.noChanges}`],
    ['two empty texts', '', '', `${fr.note} ${fr.noChanges}`],
    ['very different texts', Array.from({ length: 70 }, (_, i) => `a${i}`).join(' '), Array.from({ length: 70 }, (_, i) => `b${i}`).join(' '), `${fr.note} ${fr.coarse}`],
  ])('the note for %s', async (_name, before, after, note) => {
    await show({ before, after });
    await compare();
    expect($('.comparison-note')!.textContent).toBe(note);
  });

  test('typing in the scene after a comparison marks it stale above the old result', async () => {
    const rerender = await show();
    await compare();
    await rerender({ after: 'Le lac veille !' });
    expect($('.comparison-status')!.textContent).toBe(fr.stale);
    expect($('.comparison-text')!.textContent).toBe('Le lac dortveille.');
  });

  test('an answer for texts that changed meanwhile is not taken', async () => {
    const rerender = await show();
    await act(() => button(fr.compare).click());
    const worker = HeldWorker.last;
    await rerender({ after: 'Autre.' });
    worker.answer(compareTexts({ version: 1, before: 'Le lac dort.', after: 'Le lac veille.' }));
    await settle();
    expect($('.comparison-text')).toBeNull();
    expect($('.comparison-status')!.textContent).toBe(fr.stale);
  });

  test('a rejected reply is unavailable, and cancelling returns to idle', async () => {
    await show();
    await act(() => button(fr.compare).click());
    HeldWorker.last.answer({ version: 1, result: { detailed: true, parts: [{ kind: 'equal', text: 'Le lac dort.' }] } });
    await settle();
    expect($('.comparison-status')!.textContent).toBe(fr.unavailable);

    await act(() => button(fr.compare).click());
    await act(() => button(fr.cancel).click());
    expect(HeldWorker.last.terminated).toBe(true);
    expect($('.comparison-status')!.textContent).toBe('');
    expect(button(fr.compare).disabled).toBe(false);
  });

  test('a long comparison comes in pages of 8000 units', async () => {
    const before = 'a'.repeat(7999) + '😀' + 'b'.repeat(8000);
    await show({ before, after: before + ' fin' });
    await compare();
    const nav = $('nav')!;
    expect(nav.getAttribute('aria-label')).toBe(fr.comparisonPages);
    expect(nav.textContent).toContain('1 / 3');
    await act(() => button(fr.nextPage).click());
    expect($('.comparison-text')!.textContent!.startsWith('😀')).toBe(true);
  });
});

describe('text pages view', () => {
  test('an empty scene, one page, and pages with focus moving at the ends', async () => {
    await act(() => render(<TextPagesView text="" language="en" />, container));
    expect($('.text-pages-box')!.textContent).toBe(COMPARE_TEXTS.en.emptyScene);
    await act(() => render(<TextPagesView text="court" language="fr" />, container));
    expect($('nav')).toBeNull();
    await act(() => render(<TextPagesView text={'x'.repeat(16_000)} language="fr" />, container));
    expect($('nav')!.getAttribute('aria-label')).toBe(fr.textPages);
    const next = button(fr.nextPage);
    next.focus();
    await act(() => next.click());
    expect($('nav [role="status"]')!.textContent).toBe('2 / 2');
    expect(document.activeElement).toBe(button(fr.previousPage));
    // Another text starts at its first page.
    await act(() => render(<TextPagesView text={'y'.repeat(16_000)} language="fr" />, container));
    expect($('nav [role="status"]')!.textContent).toBe('1 / 2');
  });
});
