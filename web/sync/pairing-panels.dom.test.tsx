import * as Y from 'yjs';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { Language } from '../base';
import type { LibraryLike } from '../shell';
import { ShellRuntime } from '../shell/offline/runtime';
import type { PanelId } from '../shell/panels';
import { DEFAULT_PREFERENCES } from '../shell/preferences';
import { Root } from '../shell/root';
import { byLabel, byText, step, testSlots } from '../shell/testing';
import { Workspace } from '../shell/workspace';
import type { Writer } from '../writer';
import { writerWith } from '../writer/testing';
import { createChannel } from './channel';
import { formatInvitation } from './invitation';
import { PresenceShare } from './presence-share';
import { encodePresenceEntry } from './presence-state';
import { encodeBase64Url } from './base64url';

const invitation = formatInvitation(createChannel());
const renewed = formatInvitation(createChannel());
const work = () => writerWith([['Chapitre I', ['Première scène']]]);

/** A Library stand-in whose changes (`set`) redraw what listens to it. */
function fakeLibrary(state: Record<string, unknown>) {
  const listeners = new Set<() => void>();
  const library = {
    busy: false,
    activeId: 'w',
    books: [],
    canPair: true,
    linked: false,
    syncState: 'off',
    subscribe: (listener: () => void) => (listeners.add(listener), () => listeners.delete(listener)),
    ...state,
  } as Record<string, unknown>;
  return {
    library: library as unknown as LibraryLike,
    set(next: Record<string, unknown>) {
      Object.assign(library, next);
      for (const listener of [...listeners]) listener();
    },
  };
}

/** Draws the real workspace over `library` with `panel` open. */
function mountWorkspace(writer: Writer, panel: PanelId, language: Language, _slots: unknown, library: LibraryLike): HTMLElement {
  Object.assign(library, { writer, books: [{ id: 'w', title: writer.work.title, ready: true }] });
  const host = document.createElement('div');
  document.body.append(host);
  act(() => {
    render(
      <Workspace
        library={library}
        runtime={new ShellRuntime()}
        writer={writer}
        prefs={{ ...DEFAULT_PREFERENCES, language }}
        setPrefs={() => undefined}
        slots={testSlots}
        initialPanel={panel}
        openWork={async () => undefined}
      />,
      host,
    );
  });
  return host;
}

// happy-dom draws nothing on a canvas: a 2D context that keeps the image the code puts there.
const drawn: { width: number; height: number; data: Uint8ClampedArray }[] = [];
beforeEach(() => {
  drawn.length = 0;
  HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement) {
    return {
      createImageData: (width: number, height: number) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }),
      putImageData: (image: { width: number; height: number; data: Uint8ClampedArray }) => void drawn.push(image),
    };
  } as unknown as HTMLCanvasElement['getContext'];
});

describe('the sync panel', () => {
  it('shows the invitation only once asked for: QR, code, copy and warning; one request per press', async () => {
    let requests = 0;
    let copiedText = '';
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (text: string) => void (copiedText = text) } });
    const fake = fakeLibrary({
      enableSync: async (newGroup?: boolean) => {
        requests++;
        await new Promise((resolve) => setTimeout(resolve, 5));
        fake.set({ linked: true, syncState: 'waiting' });
        return newGroup ? renewed : invitation;
      },
    });
    const host = mountWorkspace(await work(), 'sync', 'fr', testSlots, fake.library);
    expect(host.querySelector('.invitation')).toBeNull();
    expect(host.querySelector('.connection-section')).toBeNull();
    const create = byText<HTMLButtonElement>(host, 'button', 'Créer une invitation');
    await step(() => {
      create.click();
      create.click();
    });
    expect(host.querySelector('.sync-busy')?.textContent).toBe('Préparation de la connexion…');
    await step(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(requests).toBe(1);
    const code = host.querySelector<HTMLTextAreaElement>('.invitation textarea')!;
    expect([code.value, code.getAttribute('rows'), code.readOnly]).toEqual([invitation, '4', true]);
    expect(host.querySelector('.invitation-code span')?.textContent).toBe('Code confidentiel');
    const qr = byLabel<HTMLCanvasElement>(host, 'QR d’invitation confidentiel');
    expect(qr.getAttribute('role')).toBe('img');
    // One pixel per module, four white modules around, opaque black and white only.
    const image = drawn.at(-1)!;
    expect([qr.width, qr.height]).toEqual([image.width, image.height]);
    expect((image.width - 8 - 17) % 4).toBe(0);
    const pixel = (x: number, y: number) => [...image.data.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 4)];
    for (let i = 0; i < image.width; i++) for (const [x, y] of [[i, 3], [3, i], [i, image.width - 4]]) expect(pixel(x, y)).toEqual([255, 255, 255, 255]);
    expect(pixel(4, 4)).toEqual([0, 0, 0, 255]);
    expect(host.querySelector('.invitation-warning')?.textContent).toMatch(/^Ce code donne accès/);

    await step(() => byText<HTMLButtonElement>(host, 'button', 'Copier le code').click());
    await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(copiedText).toBe(invitation);
    expect(byText(host, 'button', 'Code copié')).toBeTruthy();
  });

  it('starts a new group in two steps and disconnects in two steps; the code goes with the channel', async () => {
    const calls: string[] = [];
    const fake = fakeLibrary({
      linked: true,
      syncState: 'waiting',
      enableSync: async (newGroup?: boolean) => (calls.push(`enable ${newGroup === true}`), newGroup ? renewed : invitation),
      disconnectSync: async () => {
        calls.push('disconnect');
        fake.set({ linked: false, syncState: 'off' });
      },
    });
    const host = mountWorkspace(await work(), 'sync', 'en', testSlots, fake.library);
    await step(() => byText<HTMLButtonElement>(host, 'button', 'Create invitation').click());
    await step(() => byText<HTMLButtonElement>(host, 'button', 'Create a new group').click());
    expect(calls).toEqual(['enable false']);
    expect(host.querySelector('.new-group-confirm p')?.textContent).toBe('Your next exchanges use a new code. Old groups and copies remain. Invite chosen devices again.');
    await step(() => byText<HTMLButtonElement>(host, 'button', 'Confirm new group').click());
    expect(calls).toEqual(['enable false', 'enable true']);
    expect(host.querySelector<HTMLTextAreaElement>('.invitation textarea')?.value).toBe(renewed);
    expect(host.querySelector('.new-group-confirm')).toBeNull();

    await step(() => byText<HTMLButtonElement>(host, 'button', 'Disconnect this device').click());
    expect(host.querySelector('.disconnect-device > p')?.textContent).toBe('Your text stays on this device. Other devices holding the code keep their access.');
    await step(() => byText<HTMLButtonElement>(host.querySelector('.disconnect-device')!, 'button', 'Disconnect this device').click());
    expect(calls.at(-1)).toBe('disconnect');
    expect(host.querySelector('.invitation')).toBeNull();
    expect(host.querySelector('.connection-section')).toBeNull();
  });

  it.each([
    ['a connection failure', new Error('MIRL_PAIRING_RELAY_UNAVAILABLE'), 'Connexion non établie. Vérifiez le code et gardez l’ouvrage ouvert sur l’autre appareil. Votre texte reste disponible.'],
    ['a capacity failure', new Error('MIRL_WORK_CAPACITY'), 'L’ouvrage reçu dépasse la capacité admise. Il n’a pas été ouvert. Votre ouvrage actuel reste disponible.'],
    ['an abort', new DOMException('Pairing cancelled', 'AbortError'), null],
  ])('shows %s as its message', async (_name, error, message) => {
    const fake = fakeLibrary({ enableSync: () => Promise.reject(error) });
    const host = mountWorkspace(await work(), 'sync', 'fr', testSlots, fake.library);
    await step(() => byText<HTMLButtonElement>(host, 'button', 'Créer une invitation').click());
    expect(host.querySelector('.sync-failure')?.textContent ?? null).toBe(message);
  });

  it('without a relay says so and offers nothing that needs one', async () => {
    const fake = fakeLibrary({ canPair: false, linked: true, syncState: 'disconnected' });
    const host = mountWorkspace(await work(), 'sync', 'fr', testSlots, fake.library);
    expect(host.querySelector('.sync-unavailable')?.textContent).toBe('Synchronisation indisponible. Vous pouvez continuer à écrire.');
    expect(byText<HTMLButtonElement>(host, 'button', 'Créer une invitation').disabled).toBe(true);
    expect(byText<HTMLButtonElement>(host, 'button', 'Créer un nouveau groupe').disabled).toBe(true);
    expect(byText<HTMLButtonElement>(host, 'button', 'Déconnecter cet appareil').disabled).toBe(false);
    expect(host.querySelector('.sync-explanation summary')?.textContent).toBe('Comment se passent les échanges');
  });
});

describe('the join panel', () => {
  afterEach(() => {
    delete (globalThis as { BarcodeDetector?: unknown }).BarcodeDetector;
  });

  it('joins with the code as typed, once, and says where QR reading is not available', async () => {
    const joined: string[] = [];
    let finish = () => undefined as void;
    const fake = fakeLibrary({ join: (text: string) => (joined.push(text), new Promise<void>((resolve) => (finish = resolve))) });
    const host = mountWorkspace(await work(), 'join', 'en', testSlots, fake.library);
    await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(host.querySelector('.qr-unavailable')?.textContent).toBe('QR reading unavailable in this browser: use the code.');
    const submit = byText<HTMLButtonElement>(host, 'button', 'Join work');
    expect(submit.disabled).toBe(true);
    const field = host.querySelector<HTMLTextAreaElement>('.join-code textarea')!;
    expect(['autocomplete', 'autocapitalize', 'autocorrect'].map((a) => field.getAttribute(a))).toEqual(['off', 'off', 'off']);
    await step(() => {
      field.value = ` ${invitation}\n`;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await step(() => {
      submit.click();
      submit.click();
    });
    expect(joined).toEqual([` ${invitation}\n`]);
    expect(host.querySelector('.sync-busy')?.textContent).toBe('Looking for a device holding this work…');
    await step(() => finish());
  });

  it.each([
    ['a capacity failure', new Error('MIRL_WORK_CAPACITY'), 'The received work exceeds the supported capacity. It has not been opened. Your current work remains available.'],
    ['nobody online', new Error('MIRL_PAIRING_PEER_UNAVAILABLE'), 'Connection not established. Check the code and keep this work open on the other device. Your text remains available.'],
    ['a cancelled join', new DOMException('Pairing cancelled', 'AbortError'), null],
  ])('shows %s as its message', async (_name, error, message) => {
    const fake = fakeLibrary({ join: () => Promise.reject(error) });
    const host = mountWorkspace(await work(), 'join', 'en', testSlots, fake.library);
    const field = host.querySelector<HTMLTextAreaElement>('.join-code textarea')!;
    await step(() => {
      field.value = invitation;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await step(() => byText<HTMLButtonElement>(host, 'button', 'Join work').click());
    await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(host.querySelector('.sync-failure')?.textContent ?? null).toBe(message);
  });

  it('fills the code from a QR image; a later choice or typing drops an earlier reading', async () => {
    const pending: ((values: string[]) => void)[] = [];
    (globalThis as { BarcodeDetector?: unknown }).BarcodeDetector = class {
      static getSupportedFormats = async () => ['qr_code', 'ean_13'];
      detect = () => new Promise<{ rawValue: string }[]>((resolve) => pending.push((values) => resolve(values.map((rawValue) => ({ rawValue })))));
    };
    globalThis.createImageBitmap = (async () => ({ width: 300, height: 300, close: () => undefined })) as unknown as typeof createImageBitmap;
    const fake = fakeLibrary({ join: async () => undefined });
    const host = mountWorkspace(await work(), 'join', 'fr', testSlots, fake.library);
    await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(host.querySelector('.qr-fold summary')?.textContent).toBe('Lire une image QR');
    const chooser = host.querySelector<HTMLInputElement>('.qr-field input')!;
    expect([chooser.accept, chooser.getAttribute('capture')]).toEqual(['image/png,image/jpeg,image/webp', 'environment']);
    const choose = (name: string) =>
      step(() => {
        Object.defineProperty(chooser, 'files', { configurable: true, value: [new File([new Uint8Array(10)], name, { type: 'image/png' })] });
        chooser.dispatchEvent(new Event('change', { bubbles: true }));
      });
    const settle = () => step(() => new Promise((resolve) => setTimeout(resolve, 0)));
    const field = host.querySelector<HTMLTextAreaElement>('.join-code textarea')!;

    await choose('a.png');
    await settle();
    expect(byText<HTMLButtonElement>(host, 'button', 'Rejoindre l’ouvrage').disabled).toBe(true);
    await choose('b.png');
    await settle();
    pending[1]([renewed]);
    await settle();
    pending[0]([invitation]);
    await settle();
    expect(field.value).toBe(renewed);

    await choose('c.png');
    await settle();
    await step(() => {
      field.value = 'tapé';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    pending[2]([invitation]);
    await settle();
    expect(field.value).toBe('tapé');

    await choose('d.png');
    await settle();
    pending[3]([invitation, renewed]);
    await settle();
    expect(host.querySelector('.qr-fold .sync-failure')?.textContent).toBe('Choisissez une image contenant une seule invitation Mirl valide.');
  });
});

describe('the separation and collaboration panels', () => {
  it('proposes the copy’s title, makes the copy once, and says when it failed', async () => {
    const forks: string[] = [];
    const fake = fakeLibrary({ linked: true, fork: async (title: string) => (forks.push(title), Promise.reject(new Error('MIRL_INVALID_FORK'))) });
    const writer = await work();
    const host = mountWorkspace(writer, 'separate', 'fr', testSlots, fake.library);
    const field = host.querySelector<HTMLInputElement>('.separate-title input')!;
    expect(field.value).toBe(`${writer.work.title} — copie séparée`);
    await step(() => host.querySelector<HTMLFormElement>('.separate-form')!.requestSubmit());
    await step(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(forks).toEqual([`${writer.work.title} — copie séparée`]);
    expect(host.querySelector('.sync-failure')?.textContent).toBe('La copie n’a pas pu être ouverte. L’original reste disponible. Réessayez.');
  });

  it('invites, lists who is present with their connection ids, and stops presence', async () => {
    const doc = new Y.Doc();
    doc.clientID = 42;
    const sent: string[] = [];
    const presence = new PresenceShare(doc, async (update) => void sent.push(update));
    const fake = fakeLibrary({ linked: true, presence });
    presence.subscribe(() => fake.set({}));
    const host = mountWorkspace(await work(), 'collaboration', 'fr', testSlots, fake.library);
    expect(byText(host, 'button', 'Inviter un coauteur')).toBeTruthy();
    expect(host.querySelector('.collaboration-note')?.textContent).toBe('L’invitation donne accès à tout l’ouvrage, en lecture et en modification.');
    expect(byText(host, 'button', 'Continuer séparément…')).toBeTruthy();
    const share = byText<HTMLButtonElement>(host, 'button', 'Partager ma présence');
    expect(share.disabled).toBe(true);
    const name = byText<HTMLInputElement>(host, '.presence-name', 'Nom ou pseudonyme').querySelector('input')!;
    await step(() => {
      name.value = 'Lou';
      name.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await step(() => share.click());
    expect(presence.sharing).toBe(true);
    expect(host.querySelector('.presence-alone')?.textContent).toBe('Aucune autre présence visible pour le moment.');
    await step(() => {
      presence.receive(encodeBase64Url(encodePresenceEntry(7, 1, { user: { name: 'Lou · 00000007' } })), Date.now());
    });
    expect([...host.querySelectorAll('.presence-list li')].map((li) => li.textContent)).toEqual(['Lou · vous · Connexion 0000002a', 'Lou · Connexion 00000007']);
    expect(host.querySelector('.presence-alone')).toBeNull();
    await step(() => byText<HTMLButtonElement>(host, 'button', 'Arrêter ma présence').click());
    expect(presence.sharing).toBe(false);
    presence.close();
  });

  it('asks to invite first when the work has no relay session', async () => {
    const host = mountWorkspace(await work(), 'collaboration', 'en', testSlots, fakeLibrary({ presence: null }).library);
    expect(host.querySelector('.presence-unshared')?.textContent).toBe('Invite a device or coauthor to share your presence.');
    expect(host.querySelector('.presence-name')).toBeNull();
    expect([...host.querySelectorAll('.collaboration-links button')].map((b) => b.textContent)).toEqual(['Contributions…', 'Review…']);
  });
});

describe('the join under way', () => {
  it('shows its notice outside the inert workspace, and its cancel button cancels', async () => {
    const writer = await work();
    let cancelled = 0;
    const fake = fakeLibrary({
      busy: true,
      pairing: true,
      activeId: 'w',
      books: [{ id: 'w', title: writer.work.title, ready: true }],
      writer,
      cancelPairing: () => void cancelled++,
    });
    const host = document.createElement('div');
    document.body.append(host);
    act(() =>
      render(<Root library={fake.library} runtime={new ShellRuntime()} slots={testSlots} initialPrefs={DEFAULT_PREFERENCES} initialPanel={null} />, host),
    );
    const notice = host.querySelector('.pairing-notice')!;
    expect(notice.closest('[inert]')).toBeNull();
    expect(host.querySelector('.workspace')?.hasAttribute('inert')).toBe(true);
    expect(notice.querySelector('span')?.textContent).toBe('Recherche d’un appareil contenant cet ouvrage…');
    await step(() => byText<HTMLButtonElement>(notice, 'button', 'Annuler').click());
    expect(cancelled).toBe(1);
    await step(() => fake.set({ busy: false, pairing: false }));
    expect(host.querySelector('.pairing-notice')).toBeNull();
  });
});
