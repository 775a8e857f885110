import { render } from 'preact';
import { act } from 'preact/test-utils';
import { lazyPart, LOADING_NOTICE_DELAY_MS, PartLoader, type LazyPart } from './lazy-part';

type Module = { readonly word: string };

// A part whose every load waits for the test to settle it.
function controlledPart() {
  const loads: { resolve(m: Module): void; reject(e: Error): void }[] = [];
  const part = lazyPart(() => new Promise<Module>((resolve, reject) => loads.push({ resolve, reject })));
  return { part, loads };
}

describe('a part loaded on first use', () => {
  let host: HTMLElement;
  const draw = (part: LazyPart<Module>, language: 'fr' | 'en' = 'fr') =>
    act(() =>
      render(
        <PartLoader part={part} language={language}>
          {(m) => <p class="drawn">{m.word}</p>}
        </PartLoader>,
        host,
      ),
    );
  // The load's answer reaches the loader a few promise turns later.
  const settle = () =>
    act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
  beforeEach(() => {
    vi.useFakeTimers();
    host = document.createElement('div');
    document.body.append(host);
  });
  afterEach(() => {
    act(() => render(null, host));
    host.remove();
    vi.useRealTimers();
  });

  test('waits quietly, names a long wait, then draws; drawn again at once, loaded once', async () => {
    const { part, loads } = controlledPart();
    draw(part);
    expect(host.querySelector('.part-loading')?.getAttribute('aria-busy')).toBe('true');
    expect(host.textContent).toBe('');
    act(() => void vi.advanceTimersByTime(LOADING_NOTICE_DELAY_MS));
    expect(host.textContent).toBe('Chargement…');
    loads[0]!.resolve({ word: 'plan' });
    await settle();
    expect(host.querySelector('.drawn')?.textContent).toBe('plan');

    act(() => render(null, host));
    draw(part, 'en');
    expect(host.querySelector('.drawn')?.textContent).toBe('plan');
    expect(loads).toHaveLength(1);
  });

  test('a failed load shows the generic failure with a retry that loads again', async () => {
    const { part, loads } = controlledPart();
    draw(part, 'en');
    loads[0]!.reject(new Error('chunk unavailable'));
    await settle();
    // Still shown once the wait would have been named.
    act(() => void vi.advanceTimersByTime(LOADING_NOTICE_DELAY_MS));
    expect(host.querySelector('[role="alert"] p')?.textContent).toBe('The operation did not succeed. Try again.');
    const retry = host.querySelector<HTMLButtonElement>('.part-failed button')!;
    expect(retry.textContent).toBe('Retry');
    act(() => retry.click());
    expect(loads).toHaveLength(2);
    expect(host.querySelector('.part-failed')).toBeNull();
    loads[1]!.resolve({ word: 'history' });
    await settle();
    expect(host.querySelector('.drawn')?.textContent).toBe('history');
  });

  test('two loaders of one part share its load', async () => {
    const { part, loads } = controlledPart();
    const first = part.load();
    const second = part.load();
    loads[0]!.resolve({ word: 'one' });
    expect(await first).toBe(await second);
    expect(loads).toHaveLength(1);
    expect(part.loaded?.word).toBe('one');
  });
});
