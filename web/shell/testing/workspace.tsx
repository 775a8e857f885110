import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { ConnectionController } from '../../assistance';
import type { Language } from '../../base';
import { renameWork, setDetails } from '../../model';
import type { Writer } from '../../writer';
import { loadAllPanels, WORKSPACE_SLOTS } from '../composition';
import type { LibraryLike, WorkspaceSlots } from '../contract';
import { showNotice } from '../notice';
import type { PanelId } from '../panels';
import { DEFAULT_PREFERENCES } from '../preferences';
import { ShellRuntime } from '../offline/runtime';
import { Workspace } from '../workspace';

// Component tests draw their panel inside the real workspace, so that the name
// dialog, the notice and scene selection are the shell's own.

// Every panel's code is there before a test draws one, as after its first opening in the page.
await loadAllPanels();

// The open work is the library's only entry; its details go straight to the work.
const library = (writer: Writer, overrides: Partial<LibraryLike>): LibraryLike =>
  ({
    busy: false,
    activeId: 'w',
    get books() {
      return [{ id: 'w', title: writer.work.title, details: writer.work.details, ready: true }];
    },
    writer,
    linked: false,
    subscribe: () => () => undefined,
    async updateDetails(_id: string, details: { title: string; author: string; summary: string }) {
      renameWork(writer.doc, details.title);
      setDetails(writer.doc, { author: details.author.trim(), summary: details.summary.trim() });
    },
    ...overrides,
  }) as unknown as LibraryLike;

/**
 * The real panels, and a writing area that only names the active scene (the editor needs a real
 * browser); a work with every scene in the trash gets the real writing area.
 */
export const testSlots: WorkspaceSlots = {
  panels: WORKSPACE_SLOTS.panels,
  saveStateEnd: WORKSPACE_SLOTS.saveStateEnd,
  writing: (ctx) => (ctx.scene ? <p class="active-scene">{ctx.scene.title}</p> : WORKSPACE_SLOTS.writing?.(ctx)),
};

let mounted: HTMLElement | null = null;

/** Draws a workspace on `writer` with `panel` open; answers the container. */
export function mountWorkspace(
  writer: Writer,
  panel: PanelId | null = 'plan',
  language: Language = 'fr',
  slots: WorkspaceSlots = testSlots,
  libraryState: Partial<LibraryLike> = {},
  assistance: ConnectionController | null = null,
): HTMLElement {
  if (mounted) unmount(mounted);
  showNotice('');
  document.body.innerHTML = '';
  const host = document.createElement('div');
  document.body.append(host);
  mounted = host;
  act(() => {
    render(
      <Workspace
        library={library(writer, libraryState)}
        runtime={new ShellRuntime()}
        writer={writer}
        prefs={{ ...DEFAULT_PREFERENCES, language }}
        setPrefs={() => undefined}
        slots={slots}
        initialPanel={panel}
        openWork={async () => undefined}
        assistance={assistance}
      />,
      host,
    );
  });
  return host;
}

/** Removes the drawn workspace. */
export function unmount(host: HTMLElement): void {
  act(() => render(null, host));
}

/** Runs `f` inside act and lets the writer's notifications draw. */
export async function step(f: () => unknown): Promise<void> {
  await act(async () => {
    await f();
  });
}

/** The element matching `selector` whose text is `text`. */
export function byText<E extends Element = HTMLElement>(root: ParentNode, selector: string, text: string): E {
  const found = [...root.querySelectorAll<E>(selector)].find((el) => el.textContent?.trim() === text);
  if (!found) throw new Error(`No ${selector} with text ${JSON.stringify(text)}`);
  return found;
}

/** The element whose accessible label is `label`. */
export function byLabel<E extends Element = HTMLElement>(root: ParentNode, label: string): E {
  const found = root.querySelector<E>(`[aria-label="${CSS.escape(label)}"]`);
  if (!found) throw new Error(`Nothing labelled ${JSON.stringify(label)}`);
  return found;
}

/** Types a value into the form's field (a draw in between, as typing gives) and submits the form. */
export async function fillAndSubmit(form: HTMLFormElement, value: string): Promise<void> {
  const field = form.querySelector<HTMLInputElement | HTMLSelectElement>('input, select')!;
  await step(() => {
    field.value = value;
    field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  });
  await step(() => form.requestSubmit());
}
