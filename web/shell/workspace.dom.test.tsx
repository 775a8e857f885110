import { act } from 'preact/test-utils';
import { writerWith } from '../writer/testing';
import { mountWorkspace, step } from './testing';
import { showNotice } from './notice';
import type { WorkspaceSlots } from './contract';

// A panel with a replacement field, the way the search panel holds a draft.
const slots: WorkspaceSlots = {
  panels: { plan: () => <div class="plan-stub"><input class="draft-field" type="text" /></div> },
  writing: (ctx) => <p class="active-scene">{ctx.scene?.title}</p>,
};

const panelId = (root: HTMLElement) => {
  const aside = root.querySelector('#work-panel')!;
  return aside.hasAttribute('hidden') ? null : aside.className.replace('panel panel-', '');
};

const key = (init: KeyboardEventInit, target: EventTarget = document.body) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
  });

describe('workspace', () => {
  test('rail buttons toggle their own panel and switch from another', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), null, 'fr', slots);
    const click = (sel: string) => step(() => root.querySelector<HTMLElement>(sel)!.click());
    await click('.rail-work');
    expect(panelId(root)).toBe('plan');
    expect(root.querySelector('.atelier')!.getAttribute('data-menu-family')).toBe('work');
    await click('.rail-settings');
    expect(panelId(root)).toBe('settings');
    await click('.rail-settings');
    expect(panelId(root)).toBeNull();
  });

  test('a panel opened from the rail takes focus; arrow keys in the tabs move focus with the selection', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), null, 'fr');
    await step(() => root.querySelector<HTMLElement>('.rail-library')!.click());
    expect(document.activeElement).toBe(root.querySelector('#work-panel > .panel-section-title'));
    expect(document.activeElement!.textContent).toBe('Bibliothèque');
    await step(() => root.querySelector<HTMLElement>('.rail-work')!.click());
    const tab = (name: string) => [...root.querySelectorAll<HTMLElement>('[role="tab"]')].find((t) => t.textContent === name)!;
    expect(document.activeElement).toBe(tab('Plan'));
    await key({ key: 'ArrowRight' }, tab('Plan'));
    expect(panelId(root)).toBe('timeline');
    expect(document.activeElement).toBe(tab('Historique'));
    await key({ key: 'Home' }, document.activeElement!);
    expect(panelId(root)).toBe('plan');
    expect(document.activeElement).toBe(tab('Plan'));
    await key({ key: 'ArrowLeft' }, document.activeElement!);
    expect(document.activeElement).toBe(tab('Coauteurs'));
  });

  test('Escape closes the panel and the notice, but only the form while a naming request is open', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), 'plan', 'fr', slots);
    await step(() => showNotice('Un message'));
    await key({ key: 'Escape' });
    expect(panelId(root)).toBeNull();
    expect(root.querySelector('.notice')).toBeNull();

    await step(() => root.querySelector<HTMLElement>('.rail-work')!.click());
    await step(() => root.querySelector<HTMLElement>('.work-title-button')!.click());
    const form = root.querySelector('.name-dialog')!;
    expect(form).not.toBeNull();
    await key({ key: 'Escape' }, form.querySelector('input')!);
    expect(root.querySelector('.name-dialog')).toBeNull();
    expect(panelId(root)).toBe('plan');
  });

  test('a click in the writing area right after a panel opens closes it; the click that opened it does not', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), null, 'fr', slots);
    // Not through act: the page draws on its own, and the click comes before the next paint.
    root.querySelector<HTMLElement>('.rail-work')!.click();
    await Promise.resolve();
    await Promise.resolve();
    expect(panelId(root)).toBe('plan');
    root.querySelector<HTMLElement>('.active-scene')!.click();
    await step(() => undefined);
    expect(panelId(root)).toBeNull();
  });

  test('a naming form takes the keyboard as it is drawn, before the next paint', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), 'plan', 'fr', slots);
    root.querySelector<HTMLElement>('.work-title-button')!.click();
    await Promise.resolve();
    await Promise.resolve();
    expect(document.activeElement).toBe(root.querySelector('.name-dialog input'));
  });

  test('Ctrl+F opens search unless the open panel holds a draft or the key comes from its field', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), 'plan', 'fr', slots);
    const field = root.querySelector<HTMLInputElement>('.draft-field')!;
    await key({ key: 'f', ctrlKey: true }, field);
    expect(panelId(root)).toBe('plan');
    await step(() => {
      field.value = 'jour';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await key({ key: 'f', ctrlKey: true });
    expect(panelId(root)).toBe('plan');
    await step(() => {
      field.value = '';
    });
    await key({ key: 'f', ctrlKey: true });
    expect(panelId(root)).toBe('search');
    await key({ key: 'f', ctrlKey: true, altKey: true });
    expect(panelId(root)).toBe('search');
  });

  test('Alt+Page Down and Alt+Page Up go to the next and previous scene, closing the panel, unless it holds a draft', async () => {
    const root = mountWorkspace(await writerWith([['Un', ['a', 'b']], ['Deux', ['c']]]), null, 'fr', slots);
    const active = () => root.querySelector('.active-scene')!.textContent;
    await key({ key: 'PageDown', altKey: true });
    expect(active()).toBe('b');
    await key({ key: 'PageDown', altKey: true });
    expect(active()).toBe('c');
    await key({ key: 'PageDown', altKey: true });
    expect(active()).toBe('c');
    await key({ key: 'PageDown', ctrlKey: true, altKey: true });
    expect(active()).toBe('c');
    await step(() => root.querySelector<HTMLElement>('.rail-work')!.click());
    await key({ key: 'PageUp', altKey: true });
    expect(active()).toBe('b');
    expect(panelId(root)).toBeNull();

    await step(() => root.querySelector<HTMLElement>('.rail-work')!.click());
    const field = root.querySelector<HTMLInputElement>('.draft-field')!;
    await step(() => {
      field.value = 'remplacer';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await key({ key: 'PageUp', altKey: true });
    expect(active()).toBe('b');
    expect(panelId(root)).toBe('plan');
  });

  test('Ctrl+S saves at once and the browser keeps its hands off', async () => {
    const writer = await writerWith([['Chapitre I', ['Une']]]);
    mountWorkspace(writer, null, 'fr', slots);
    const flush = vi.spyOn(writer, 'flush');
    const event = new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true, cancelable: true });
    await act(() => {
      document.body.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(flush).toHaveBeenCalled();
  });

  test('arrow keys walk the work tabs cyclically', async () => {
    const root = mountWorkspace(await writerWith([['Chapitre I', ['Une']]]), 'plan', 'fr', slots);
    const tabs = () => root.querySelector('[role="tablist"]')!;
    await key({ key: 'ArrowLeft' }, tabs().querySelector('[aria-selected="true"]')!);
    expect(panelId(root)).toBe('collaboration');
    await key({ key: 'ArrowRight' }, tabs().querySelector('[aria-selected="true"]')!);
    expect(panelId(root)).toBe('plan');
    await key({ key: 'End' }, tabs().querySelector('[aria-selected="true"]')!);
    expect(panelId(root)).toBe('collaboration');
    await key({ key: 'Home', ctrlKey: true }, tabs().querySelector('[aria-selected="true"]')!);
    expect(panelId(root)).toBe('collaboration');
  });
});
