import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { LibraryLike } from '../contract';
import { byText, step } from '../testing';
import { LibraryPanel } from './library-panel';

function library() {
  const calls: string[] = [];
  const lib = {
    busy: false,
    activeId: 'a',
    books: [
      { id: 'a', title: 'Premier', ready: true },
      { id: 'b', title: 'Rangé', ready: true, archived: true },
    ],
    catalogError: undefined,
    canErase: true,
    subscribe: () => () => undefined,
    async create(title: string) {
      calls.push(`create ${title}`);
    },
    async updateDetails(id: string, d: { title: string }) {
      calls.push(`details ${id} ${d.title}`);
    },
  };
  return { lib: lib as unknown as LibraryLike, calls };
}

const type = (field: HTMLInputElement, value: string) =>
  step(() => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });

describe('the library panel', () => {
  let host: HTMLElement;
  beforeEach(() => {
    host = document.createElement('div');
    document.body.append(host);
  });
  afterEach(() => {
    act(() => render(null, host));
    host.remove();
  });

  test('a title of spaces says the work needs a title, for a new work and in the details; nothing is asked of the library', async () => {
    const { lib, calls } = library();
    act(() => render(<LibraryPanel library={lib} language="fr" showNotice={() => undefined} openWork={async () => undefined} />, host));
    await step(() => byText(host, 'button', 'Créer un ouvrage').click());
    const create = host.querySelector<HTMLFormElement>('.create-work')!;
    await type(create.querySelector('input')!, '   ');
    await step(() => create.requestSubmit());
    expect(create.querySelector('[role="alert"]')!.textContent).toBe('L’ouvrage a besoin d’un titre.');

    await step(() => byText(host, '.book:not(.archived) button', 'Détails').click());
    const details = host.querySelector<HTMLFormElement>('.work-details-dialog')!;
    // Opened by the author: focus goes to its first field.
    expect(document.activeElement).toBe(details.querySelector('input'));
    await type(details.querySelector('input')!, ' ');
    await step(() => details.requestSubmit());
    expect(details.querySelector('[role="alert"]')!.textContent).toBe('L’ouvrage a besoin d’un titre.');
    expect(calls).toEqual([]);
  });

  test('the erase dialog opens with focus in its field', async () => {
    const { lib } = library();
    act(() => render(<LibraryPanel library={lib} language="fr" showNotice={() => undefined} openWork={async () => undefined} />, host));
    await step(() => byText(host, 'button', 'Supprimer de cet appareil…').click());
    expect(document.activeElement).toBe(host.querySelector('.erase-dialog input'));
  });
});
