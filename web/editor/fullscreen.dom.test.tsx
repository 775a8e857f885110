import { render } from 'preact';
import { inLanguage } from '../base';
import { act } from 'preact/test-utils';
import { FullscreenButton } from './fullscreen-button';
import { installFullscreenKeys, isNativeFullscreen, NATIVE_FULLSCREEN_EVENT } from './fullscreen';

const g = globalThis as Record<string, unknown>;

describe('packaged fullscreen', () => {
  let invoke: ReturnType<typeof vi.fn>;
  let events: boolean[];
  let remove: () => void;
  const onEvent = (e: Event) => events.push((e as CustomEvent<{ fullscreen: boolean }>).detail.fullscreen);
  const settle = () => act(async () => {});
  const key = (init: KeyboardEventInit) => window.dispatchEvent(new KeyboardEvent('keydown', { cancelable: true, ...init }));

  beforeEach(() => {
    g.__MIRL_PACKAGED_RELEASE__ = 'ab'.repeat(32);
    invoke = vi.fn(async () => null);
    g.__MIRL_HOST__ = { invoke };
    events = [];
    window.addEventListener(NATIVE_FULLSCREEN_EVENT, onEvent);
    remove = installFullscreenKeys();
  });
  afterEach(async () => {
    remove();
    window.removeEventListener(NATIVE_FULLSCREEN_EVENT, onEvent);
    document.body.innerHTML = '';
    // Leave fullscreen so every test starts from the page's load state.
    key({ key: 'Escape' });
    await settle();
    delete g.__MIRL_PACKAGED_RELEASE__;
    delete g.__MIRL_HOST__;
  });

  it('F11 toggles and Escape leaves, each followed by the event with the believed state', async () => {
    key({ key: 'F11' });
    await settle();
    key({ key: 'F11' });
    await settle();
    key({ key: 'F11' });
    await settle();
    key({ key: 'Escape' });
    await settle();
    expect(invoke.mock.calls).toEqual([
      ['writing_fullscreen', { leave: false }],
      ['writing_fullscreen', { leave: false }],
      ['writing_fullscreen', { leave: false }],
      ['writing_fullscreen', { leave: true }],
    ]);
    expect(events).toEqual([true, false, true, false]);
  });

  it('leaves modified, repeated and handled keys alone, and ignores failures', async () => {
    key({ key: 'F11', shiftKey: true });
    key({ key: 'F11', ctrlKey: true });
    key({ key: 'F11', repeat: true });
    const handled = new KeyboardEvent('keydown', { key: 'F11', cancelable: true });
    handled.preventDefault();
    window.dispatchEvent(handled);
    await settle();
    expect(invoke).not.toHaveBeenCalled();
    invoke.mockRejectedValueOnce('window failure');
    key({ key: 'F11' });
    await settle();
    expect(isNativeFullscreen()).toBe(false);
    expect(events).toEqual([]);
  });

  it('with a panel open, a first Escape is the panel’s and a second one leaves fullscreen', async () => {
    key({ key: 'F11' });
    await settle();
    document.body.innerHTML = '<aside id="work-panel"></aside>';
    key({ key: 'Escape' });
    await settle();
    expect(isNativeFullscreen()).toBe(true);
    document.getElementById('work-panel')!.hidden = true;
    key({ key: 'Escape' });
    await settle();
    expect(isNativeFullscreen()).toBe(false);
  });

  it('the button sends leave equal to its state, follows the event, and shows the notice on failure', async () => {
    const root = document.createElement('div');
    document.body.append(root);
    const notices: string[] = [];
    const onEnter = vi.fn();
    await act(() => render(<FullscreenButton language="en" onEnter={onEnter} showNotice={(t) => notices.push(inLanguage(t, 'en'))} />, root));
    const button = () => root.querySelector('button')!;
    expect(button().getAttribute('aria-label')).toBe('Enter full screen');
    await act(async () => button().click());
    await settle();
    expect(button().getAttribute('aria-pressed')).toBe('true');
    expect(button().getAttribute('aria-label')).toBe('Leave full screen · Esc');
    expect(onEnter).toHaveBeenCalledTimes(1);
    invoke.mockRejectedValueOnce('window failure');
    await act(async () => button().click());
    await settle();
    expect(notices).toEqual(['Full screen is not available right now.']);
    await act(async () => button().click());
    await settle();
    expect(invoke.mock.calls.map((c) => c[1])).toEqual([{ leave: false }, { leave: true }, { leave: true }]);
    expect(button().getAttribute('aria-pressed')).toBe('false');
    expect(onEnter).toHaveBeenCalledTimes(1);
    render(null, root);
  });
});
