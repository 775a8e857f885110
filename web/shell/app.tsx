/** The page: boot under the writing lock, the failure screen, the root view. */
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { LibraryLike } from './library-contract';
import { FailureScreen, type StartupChoice } from './failure-screen';
import { takeWritingLock } from './lock';
import { showNotice } from './notice';
import { installCloseHandler, invokeHost, isPackaged } from '../host';
import type { PanelId } from './panels';
import { forcedFormat, readPreferences, writePreferences, type Preferences } from './preferences';
import { shellTexts } from './texts';
import { Workspace, type WorkspaceSlots } from './workspace';

/** How the shell reaches the Library (injected so tests and later parts can replace it). */
export interface LibraryAccess {
  open(options: { initial: { title: string; chapter: string; scene: string }; bookId?: string }): Promise<LibraryLike>;
  startupChoices(): Promise<StartupChoice[]>;
}

/** Everything the page needs to boot. */
export interface ShellOptions {
  root: HTMLElement;
  access: LibraryAccess;
  slots: WorkspaceSlots;
}

/** Applies the theme and language of a workspace to the root element. */
export function applyAppearance(prefs: Preferences): void {
  const root = document.documentElement;
  root.dataset.theme = prefs.theme === 'system' ? (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light') : prefs.theme;
  root.lang = prefs.language;
}

function Root(props: { library: LibraryLike; slots: WorkspaceSlots; initialPrefs: Preferences; initialPanel: PanelId | null }) {
  const { library } = props;
  const [, redraw] = useState(0);
  const [prefs, setPrefsState] = useState(props.initialPrefs);
  const [panelForNext, setPanelForNext] = useState<PanelId | null>(props.initialPanel);
  useEffect(() => library.subscribe(() => redraw((n) => n + 1)), [library]);

  const setPrefs = (next: Preferences) => {
    setPrefsState(next);
    applyAppearance(next);
    if (!writePreferences(next)) showNotice(shellTexts(next.language).settingsNotSaved);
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
    await library.select(id);
    setPanelForNext('plan');
  };

  const writer = library.writer;
  return (
    <div class="workspace" inert={library.busy} aria-busy={library.busy}>
      {writer && (
        <Workspace
          key={`${activeId}`}
          library={library}
          writer={writer}
          prefs={prefs}
          setPrefs={setPrefs}
          slots={props.slots}
          initialPanel={panelForNext}
          openWork={openWork}
        />
      )}
    </div>
  );
}

/**
 * Takes the writing lock, opens the library and draws the workspace; resolves
 * when it is drawn. Any failure gives the lock back before it reaches the caller.
 */
export async function bootWorkspace(options: ShellOptions, bookId?: string): Promise<LibraryLike> {
  const prefs = readPreferences();
  const t = shellTexts(prefs.language);
  const release = await takeWritingLock();
  let library: LibraryLike | null = null;
  try {
    library = await options.access.open({
      initial: { title: t.newWorkTitle, chapter: t.newWorkChapter, scene: t.newWorkScene },
      ...(bookId ? { bookId } : {}),
    });
    const opened = library;
    if (isPackaged()) {
      // A failed close leaves the window open: nothing is lost, the author can try again.
      installCloseHandler(() => void opened.reloadAfterSaving(() => invokeHost('finish_close')).catch(() => undefined));
    }
    let initialPanel: PanelId | null = null;
    if (location.hash === '#assistance') {
      initialPanel = 'assistance';
      history.replaceState(history.state, '', location.pathname + location.search);
    }
    render(<Root library={opened} slots={options.slots} initialPrefs={prefs} initialPanel={initialPanel} />, options.root);
    addEventListener('pagehide', () => void opened.writer?.flush().catch(() => undefined));
    return opened;
  } catch (error) {
    try {
      library?.close();
    } catch {
      /* already failing */
    }
    release();
    throw error;
  }
}

/** The page's entry: opening screen, boot, and the failure screen when it fails. */
export function startShell(options: ShellOptions): void {
  const prefs = readPreferences();
  const t = shellTexts(prefs.language);
  const opening = document.createElement('div');
  opening.className = 'opening';
  opening.setAttribute('role', 'status');
  opening.textContent = t.opening;
  options.root.replaceChildren(opening);

  bootWorkspace(options).catch((error: unknown) => {
    const locked = error instanceof Error && error.message === 'MIRL_ALREADY_OPEN';
    options.root.replaceChildren();
    render(
      <FailureScreen
        language={prefs.language}
        locked={locked}
        listChoices={() => options.access.startupChoices()}
        openWork={async (id) => {
          await bootWorkspace(options, id);
        }}
        reload={() => location.reload()}
      />,
      options.root,
    );
  });
}
