import { render } from 'preact';
import { act } from 'preact/test-utils';
import { AboutPanel, type AboutLibrary } from './about-panel';
import { ShellRuntime } from './runtime';

const ID = 'c'.repeat(64);

function library(busy = false): AboutLibrary & { actions: number } {
  const lib = {
    busy,
    actions: 0,
    subscribe: () => () => undefined,
    async reloadAfterSaving(action: () => unknown) {
      lib.actions++;
      return action();
    },
  };
  return lib;
}

function draw(runtime: ShellRuntime, lib: AboutLibrary, language: 'fr' | 'en' = 'fr') {
  const notices: string[] = [];
  const reloads: number[] = [];
  document.body.innerHTML = '<div id="host"></div>';
  const host = document.getElementById('host')!;
  act(() => render(<AboutPanel runtime={runtime} library={lib} language={language} showNotice={(t) => notices.push(t)} reload={() => reloads.push(1)} />, host));
  return { host, notices, reloads };
}

/** Clicks and lets the promise chain behind the click finish. */
const press = (button: HTMLButtonElement) =>
  act(async () => {
    button.click();
    await new Promise((r) => setTimeout(r, 0));
  });

afterEach(() => {
  delete (globalThis as { __MIRL_PACKAGED_RELEASE__?: unknown }).__MIRL_PACKAGED_RELEASE__;
});

describe('about panel', () => {
  test('packaged: the two sentences, never an update or an installation', () => {
    (globalThis as { __MIRL_PACKAGED_RELEASE__?: unknown }).__MIRL_PACKAGED_RELEASE__ = ID;
    const runtime = new ShellRuntime();
    runtime.updateAvailable = true;
    runtime.prompt = { prompt: async () => undefined, userChoice: Promise.resolve() };
    const { host } = draw(runtime, library());
    expect(host.textContent).toBe('Votre atelier d’écriture.Votre écriture reste disponible hors ligne.');
    expect(host.querySelectorAll('button')).toHaveLength(0);
  });

  test('a waiting update: the button settles the work through the Library, activates and reloads', async () => {
    const runtime = new ShellRuntime();
    runtime.updateAvailable = true;
    let activations = 0;
    runtime.activateUpdate = async () => void activations++;
    const lib = library();
    const { host, reloads, notices } = draw(runtime, lib, 'en');
    expect(host.textContent).toContain('An update is ready.');
    const button = host.querySelector<HTMLButtonElement>('.about-update button')!;
    expect(button.textContent).toBe('Update and reopen');
    await press(button);
    expect([lib.actions, activations, reloads.length, notices.length]).toEqual([1, 1, 1, 0]);
  });

  test('a failed activation shows its notice; the button is disabled while the Library is busy', async () => {
    const runtime = new ShellRuntime();
    runtime.updateAvailable = true;
    runtime.activateUpdate = async () => {
      throw new Error('MIRL_UPDATE_TIMEOUT');
    };
    const { host, reloads, notices } = draw(runtime, library());
    await press(host.querySelector<HTMLButtonElement>('.about-update button')!);
    expect(reloads).toEqual([]);
    expect(notices).toEqual(['Mise à jour non confirmée. Le manuscrit est resté ouvert ; vérifiez son enregistrement avant de réessayer.']);

    const busy = draw(runtime, library(true));
    expect(busy.host.querySelector<HTMLButtonElement>('.about-update button')!.disabled).toBe(true);
  });

  test('a held install prompt offers "Installer Mirl"; a failure shows its notice', async () => {
    const runtime = new ShellRuntime();
    runtime.prompt = { prompt: async () => Promise.reject(new Error('dismissed by the platform')), userChoice: Promise.resolve() };
    const { host, notices } = draw(runtime, library());
    const button = host.querySelector<HTMLButtonElement>('.about-install')!;
    expect(button.textContent).toBe('Installer Mirl');
    await press(button);
    expect(notices).toEqual(['Installation non confirmée. L’atelier reste disponible dans le navigateur.']);
    expect(host.querySelector('.about-install')).toBeNull();
  });
});
