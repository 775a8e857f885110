import { render } from 'preact';
import { act } from 'preact/test-utils';
import { noticeDuration, showNotice } from './notice';
import { NoticeBox } from './notice-box';
import { shellTexts } from './texts';

const text = () => document.querySelector('.notice span')?.textContent ?? null;

describe('the notice', () => {
  let host: HTMLElement;
  const draw = (language: 'fr' | 'en') => act(() => render(<NoticeBox language={language} closeLabel="Fermer" />, host));
  beforeEach(() => {
    vi.useFakeTimers();
    host = document.createElement('div');
    document.body.append(host);
  });
  afterEach(() => {
    act(() => render(null, host));
    host.remove();
    showNotice('');
    vi.useRealTimers();
  });

  test('follows the interface language while it is open', () => {
    draw('fr');
    act(() => showNotice((l) => shellTexts(l).settingsNotSaved));
    expect(text()).toBe('Les réglages ne peuvent pas être conservés.');
    draw('en');
    expect(text()).toBe('Settings could not be saved.');
  });

  test('closes by itself, but not while the pointer or focus is on it; a new message starts afresh', () => {
    draw('fr');
    act(() => showNotice('Premier message.'));
    const duration = noticeDuration('Premier message.');
    act(() => {
      vi.advanceTimersByTime(duration - 1);
    });
    expect(text()).toBe('Premier message.');
    // The same words again are a new message with their full time.
    act(() => showNotice('Premier message.'));
    act(() => {
      vi.advanceTimersByTime(duration - 1);
    });
    expect(text()).toBe('Premier message.');
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(text()).toBeNull();

    act(() => showNotice('Deuxième message.'));
    const box = document.querySelector<HTMLElement>('.notice')!;
    act(() => {
      box.dispatchEvent(new PointerEvent('pointerenter'));
    });
    act(() => {
      vi.advanceTimersByTime(10 * duration);
    });
    expect(text()).toBe('Deuxième message.');
    act(() => {
      box.dispatchEvent(new PointerEvent('pointerleave'));
    });
    act(() => {
      box.querySelector('button')!.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
    });
    act(() => {
      vi.advanceTimersByTime(10 * duration);
    });
    expect(text()).toBe('Deuxième message.');
    act(() => {
      box.querySelector('button')!.dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
    });
    act(() => {
      vi.advanceTimersByTime(noticeDuration('Deuxième message.'));
    });
    expect(text()).toBeNull();
  });
});
