/** The workspace's behaviour around its panel: keys, clicks outside, leaving the page, focus. */
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { EditorView } from '@codemirror/view';
import type { Writer } from '../writer';
import { showNotice } from './notice';
import { clickClosesPanel, hasDraft, hasPendingAction, inlineActionOpen, noteTyping } from './panel-state';
import type { PanelId } from './panels';
import { writePosition } from './positions';

/** The parts of the workspace its behaviour looks at. */
export interface WorkspaceElements {
  readonly root: RefObject<HTMLElement | null>;
  readonly panel: RefObject<HTMLElement | null>;
  readonly writing: RefObject<HTMLElement | null>;
}

/**
 * Keyboard rules, in the capture phase while the workspace exists: Escape closes the panel and
 * the notice (an inline action or a plan move takes it first), Ctrl/Cmd+S saves now, Ctrl/Cmd+F
 * opens the search panel unless a panel field or a draft holds the key, Alt+Page Down and
 * Alt+Page Up go to the next and previous scene.
 */
export function useWorkspaceKeys(
  els: WorkspaceElements,
  panel: PanelId | null,
  writer: Writer,
  openPanel: (id: PanelId | null) => void,
  stepScene: (direction: 1 | -1) => void,
): void {
  // Installed as the panel is drawn, not after the next paint: a key pressed at once (Escape
  // right after opening a panel whose code is still loading) meets the panel it sees.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const root = els.root.current;
      if (!root) return;
      const mod = e.ctrlKey || e.metaKey;
      if (e.key === 'Escape') {
        if (inlineActionOpen(root) || root.querySelector('.plan-move-menu, .plan-dragging')) return;
        if (panel) {
          // Handled: the fullscreen keys listen after us, when the panel is already gone.
          e.preventDefault();
          openPanel(null);
        }
        showNotice('');
        return;
      }
      if (e.altKey && !mod && !e.shiftKey && (e.key === 'PageDown' || e.key === 'PageUp')) {
        // Going to another scene closes the panel: not while it holds something unfinished.
        const el = els.panel.current;
        if (inlineActionOpen(root) || (el && panel && (hasDraft(el) || hasPendingAction(el)))) return;
        e.preventDefault();
        e.stopPropagation();
        stepScene(e.key === 'PageDown' ? 1 : -1);
        return;
      }
      if (mod && !e.altKey && (e.key === 's' || e.key === 'S')) {
        e.preventDefault();
        void writer.flush().catch(() => undefined);
        return;
      }
      if (mod && !e.altKey && (e.key === 'f' || e.key === 'F')) {
        if (inlineActionOpen(root)) return;
        const el = els.panel.current;
        const target = e.target instanceof Element ? e.target : null;
        const fromPanelField =
          el && target && el.contains(target) && (target.closest('input, textarea, select') || (target as HTMLElement).isContentEditable);
        if (e.defaultPrevented || fromPanelField || (el && panel && (hasDraft(el) || hasPendingAction(el)))) return;
        e.preventDefault();
        e.stopPropagation();
        // While the panel's code may still be loading, keys must not land in the manuscript: the
        // panel takes the focus it finds free, then its field once drawn.
        const active = document.activeElement;
        if (panel !== 'search' && active instanceof HTMLElement && active.closest('.cm-editor')) active.blur();
        openPanel('search');
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [panel, writer, openPanel, stepScene]);
}

/** Closes the open panel on a click outside it, unless that click ends a selection or would lose a draft. */
export function useClickOutside(els: WorkspaceElements, panel: PanelId | null, closePanel: () => void): void {
  const pointerDown = useRef<{ x: number; y: number } | null>(null);
  // Like the keys: installed as the panel is drawn, so a click right after it opens meets it.
  // The click that opened it cannot close it, however fast this runs: buttons never close.
  useLayoutEffect(() => {
    const down = (e: PointerEvent) => (pointerDown.current = { x: e.clientX, y: e.clientY });
    const click = (e: MouseEvent) => {
      const el = els.panel.current;
      if (!panel || !el) return;
      const start = pointerDown.current;
      const moved = start ? Math.hypot(e.clientX - start.x, e.clientY - start.y) > 4 : false;
      const selection = document.getSelection()?.toString() ?? '';
      const target = e.target instanceof HTMLElement ? e.target : null;
      const onScrollbar =
        !!target && (e.offsetX > target.clientWidth || e.offsetY > target.clientHeight) && target.clientWidth > 0;
      const closes = clickClosesPanel(e, {
        panel: el,
        writingArea: els.writing.current,
        modalOpen: document.querySelector('dialog[open]') !== null,
        endsSelection: moved && selection !== '',
        onScrollbar,
      });
      if (closes) closePanel();
    };
    document.addEventListener('pointerdown', down, true);
    document.addEventListener('click', click);
    return () => {
      document.removeEventListener('pointerdown', down, true);
      document.removeEventListener('click', click);
    };
  }, [panel, closePanel]);
}

/** Leaving the page with unsaved text asks first; hiding it saves. */
export function useLeaveGuard(writer: Writer): void {
  useEffect(() => {
    const beforeUnload = (e: BeforeUnloadEvent) => {
      if (writer.state !== 'saved') {
        e.preventDefault();
        e.returnValue = '';
      }
    };
    const hidden = () => {
      if (document.visibilityState === 'hidden') void writer.flush().catch(() => undefined);
    };
    window.addEventListener('beforeunload', beforeUnload);
    document.addEventListener('visibilitychange', hidden);
    return () => {
      window.removeEventListener('beforeunload', beforeUnload);
      document.removeEventListener('visibilitychange', hidden);
    };
  }, [writer]);
}

/** Where focus goes in a panel that just opened: its section title, else its library heading, else its selected tab. */
export function panelFocusTarget(el: HTMLElement): HTMLElement | null {
  // The frame's own title, not a section title inside the content.
  const title = [...el.children].find((c): c is HTMLElement => c.classList.contains('panel-section-title'));
  return (
    title ??
    el.querySelector<HTMLElement>('.library-heading') ??
    el.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]')
  );
}

/**
 * Typing into panel fields is what makes a draft. A panel opened from the rail takes focus
 * (`focusRequested` is then set, and cleared here); otherwise only focus lost with the old panel
 * goes to the new one.
 */
export function usePanelFields(els: WorkspaceElements, panel: PanelId | null, focusRequested: { current: boolean }): void {
  useLayoutEffect(() => {
    const el = els.panel.current;
    const requested = focusRequested.current;
    focusRequested.current = false;
    if (!panel || !el) return;
    const active = document.activeElement;
    if (!requested && active && active !== document.body && document.contains(active)) return;
    panelFocusTarget(el)?.focus({ preventScroll: true });
  }, [panel]);

  useEffect(() => {
    const el = els.panel.current;
    if (!el) return;
    const onInput = (e: Event) => noteTyping(e.target);
    el.addEventListener('input', onInput, true);
    return () => el.removeEventListener('input', onInput, true);
  }, [panel]);
}

/** How long the cursor rests before its place is written down. */
const POSITION_DELAY = 800;

/** An editor view and the scene it was built for. */
export interface LiveScene {
  readonly scene: string;
  readonly view: EditorView;
}

/** Writes down that `workId` is left at the scene and selection of `open`. */
export function rememberPosition(workId: string | null, open: LiveScene | null): void {
  if (!workId || !open) return;
  const { anchor, head } = open.view.state.selection.main;
  writePosition(workId, { scene: open.scene, anchor, head });
}

/**
 * Writes down where the author is in the open work (scene and selection of the live editor) a
 * moment after the cursor stops and when the page is hidden. `current` answers the live view and
 * its scene, or null without one; the workspace also writes it as each view comes and goes.
 */
export function useRememberedPosition(workId: string | null, current: () => LiveScene | null): void {
  useEffect(() => {
    if (!workId) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const write = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      rememberPosition(workId, current());
    };
    const soon = () => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(write, POSITION_DELAY);
    };
    const hidden = () => {
      if (document.visibilityState === 'hidden') write();
    };
    document.addEventListener('selectionchange', soon);
    document.addEventListener('visibilitychange', hidden);
    window.addEventListener('pagehide', write);
    return () => {
      document.removeEventListener('selectionchange', soon);
      document.removeEventListener('visibilitychange', hidden);
      window.removeEventListener('pagehide', write);
      write();
    };
  }, [workId]);
}
