/** The root view: the workspace of the active work, redrawn as the Library changes. */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ConnectionController } from '../assistance';
import { useChanges } from '../base';
import { CopiesManager, selectCopyFiles, type CopyFiles } from '../copies';
import type { CloseHooks } from './closing';
import type { LibraryLike, WorkspaceSlots } from './contract';
import { showNotice } from './notice';
import type { ShellRuntime } from './offline/runtime';
import type { PanelId } from './panels';
import { forcedFormat, writePreferences, type Preferences } from './preferences';
import { shellTexts } from './texts';
import { Workspace } from './workspace';
import { panelFocusTarget } from './workspace-hooks';

/** Applies the theme and language of a workspace to the root element. */
export function applyAppearance(prefs: Preferences): void {
  const root = document.documentElement;
  root.dataset.theme = prefs.theme === 'system' ? (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light') : prefs.theme;
  root.lang = prefs.language;
}

/** The page's root: inert while the Library works, the active work's workspace inside. */
export function Root(props: {
  library: LibraryLike;
  runtime: ShellRuntime;
  slots: WorkspaceSlots;
  initialPrefs: Preferences;
  initialPanel: PanelId | null;
  /** Where the root view hands the winding down of its automatic copies before the window closes. */
  closing?: CloseHooks;
  /** The copy-files adapter; by default the one the page offers. */
  copyFiles?: CopyFiles | null;
  /** The page came back from the assistance provider's sign-in. */
  assistanceReturn?: boolean;
}) {
  const { library, runtime } = props;
  // One copies manager for the life of the view; it follows the active work by itself.
  const [copies] = useState(() => new CopiesManager({ library, files: props.copyFiles === undefined ? selectCopyFiles() : props.copyFiles }));
  useEffect(() => {
    copies.start();
    const drop = props.closing?.add(() => copies.close());
    return () => {
      drop?.();
      void copies.close();
    };
  }, [copies]);
  const [prefs, setPrefsState] = useState(props.initialPrefs);
  // The panel the next workspace opens with: for the work it names (null: whichever comes first).
  // It is set before the switch, since the new workspace is built while the switch runs.
  const panelForNext = useRef<{ id: string | null; panel: PanelId } | null>(props.initialPanel ? { id: null, panel: props.initialPanel } : null);
  useChanges(library);
  useChanges(runtime);
  // One assistance connection for the page, across works.
  const [assistance] = useState<ConnectionController | null>(() => props.slots.assistance?.(library, props.assistanceReturn ?? false) ?? null);
  const [signingIn, setSigningIn] = useState(false);
  useEffect(() => {
    if (!assistance) return;
    // Its first refresh waits for the panel that shows it (coming back from the sign-in opens that
    // panel): the assistance program is not started to draw the workspace.
    const stop = assistance.subscribe(() => setSigningIn(assistance.state.signingIn));
    return () => {
      stop();
      assistance.close();
    };
  }, [assistance]);

  const setPrefs = (next: Preferences) => {
    setPrefsState(next);
    applyAppearance(next);
    if (!writePreferences(next)) showNotice((l) => shellTexts(l).settingsNotSaved);
  };

  // Opening a work forces the format of the examples, then stores the record as it stands.
  const activeId = library.activeId ?? null;
  const entry = library.books.find((b) => b.id === activeId);
  useEffect(() => {
    const forced = forcedFormat(entry?.example);
    const next = forced && forced !== prefs.format ? { ...prefs, format: forced } : prefs;
    if (next !== prefs) setPrefsState(next);
    applyAppearance(next);
    writePreferences(next);
  }, [activeId]);

  // "system" follows the platform while the page lives.
  useEffect(() => {
    if (prefs.theme !== 'system') return;
    const mq = matchMedia('(prefers-color-scheme: dark)');
    const on = () => applyAppearance(prefs);
    mq.addEventListener('change', on);
    return () => mq.removeEventListener('change', on);
  }, [prefs]);

  const openWork = async (id: string) => {
    const request = { id, panel: 'plan' as const };
    panelForNext.current = request;
    try {
      await library.select(id);
    } catch (error) {
      if (panelForNext.current === request) panelForNext.current = null;
      throw error;
    }
  };

  // An inert workspace drops the focus; when the Library is done, the keyboard comes back to the
  // control it was on, or, when that went with the old workspace, into the open panel or the editor.
  const focusBefore = useRef<Element | null>(null);
  useLayoutEffect(() => {
    if (library.busy) {
      focusBefore.current = document.activeElement;
      return;
    }
    const before = focusBefore.current;
    focusBefore.current = null;
    const active = document.activeElement;
    if (!before || (active && active !== document.body)) return;
    if (before instanceof HTMLElement && before !== document.body && before.isConnected) {
      before.focus({ preventScroll: true });
      return;
    }
    const aside = document.querySelector<HTMLElement>('#work-panel:not([hidden])');
    (aside ? panelFocusTarget(aside) : document.querySelector<HTMLElement>('.workspace .cm-content'))?.focus({ preventScroll: true });
  }, [library.busy]);

  const writer = library.writer;
  // Nothing is typed while the Library works, a new release takes over, or a sign-in attempt
  // may take the page to the assistance provider.
  const inert = library.busy || runtime.applying || signingIn;
  const next = panelForNext.current;
  const initialPanel = writer && next && (next.id === null || next.id === activeId) ? next.panel : null;
  // A workspace reads its first panel once, as it is built.
  useEffect(() => {
    if (initialPanel !== null && panelForNext.current === next) panelForNext.current = null;
  });
  const t = shellTexts(prefs.language);
  return (
    <>
      <div class="workspace" inert={inert} aria-busy={inert}>
        {writer && (
          <Workspace
            key={`${activeId}`}
            library={library}
            runtime={runtime}
            writer={writer}
            prefs={prefs}
            setPrefs={setPrefs}
            slots={props.slots}
            initialPanel={initialPanel}
            openWork={openWork}
            copies={copies.supported ? copies : null}
            assistance={assistance}
          />
        )}
      </div>
      {/* Outside the inert workspace: the one thing the author can do while a join waits. */}
      {library.pairing && (
        <div class="notice pairing-notice" role="status">
          <span>{t.pairingSearch}</span>
          <button type="button" onClick={() => library.cancelPairing?.()}>
            {t.cancel}
          </button>
        </div>
      )}
    </>
  );
}
