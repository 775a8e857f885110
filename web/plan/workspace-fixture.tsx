import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { LibraryLike } from '../shell/library-contract';
import { showNotice } from '../shell/notice';
import type { PanelId } from '../shell/panels';
import type { Language } from '../base';
import { DEFAULT_PREFERENCES } from '../shell/preferences';
import { Workspace, type WorkspaceSlots } from '../shell/workspace';
import type { Writer } from '../writer';
import { AllScenesTrashed } from './all-trashed';
import { PlanPanel } from './plan-panel';
import { TrashPanel } from './trash-panel';

// Component tests draw the plan inside the real workspace, so that the name
// dialog, the notice and scene selection are the shell's own.

const library = (writer: Writer): LibraryLike =>
  ({
    busy: false,
    activeId: 'w',
    books: [],
    writer,
    linked: false,
    subscribe: () => () => undefined,
  }) as unknown as LibraryLike;

/** Panels of this folder, and a writing area that names the active scene. */
export const planSlots: WorkspaceSlots = {
  panel: (id, ctx) => (id === 'plan' ? <PlanPanel ctx={ctx} /> : id === 'trash' ? <TrashPanel ctx={ctx} /> : null),
  writing: (ctx) => (ctx.scene ? <p class="active-scene">{ctx.scene.title}</p> : <AllScenesTrashed ctx={ctx} />),
};

let mounted: HTMLElement | null = null;

/** Draws a workspace on `writer` with `panel` open; answers the container. */
export function mountWorkspace(
  writer: Writer,
  panel: PanelId | null = 'plan',
  language: Language = 'fr',
  slots: WorkspaceSlots = planSlots,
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
        library={library(writer)}
        writer={writer}
        prefs={{ ...DEFAULT_PREFERENCES, language }}
        setPrefs={() => undefined}
        slots={slots}
        initialPanel={panel}
        openWork={async () => undefined}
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
