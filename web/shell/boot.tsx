/** Booting the page: the writing lock, the Library, the root view, and the failure screen when it fails. */
import { render } from 'preact';
import { installCloseHandler, invokeHost, isPackaged } from '../host';
import type { LibraryLike, WorkspaceSlots } from './contract';
import { CloseHooks } from './closing';
import { ShellCode } from './errors';
import { FailureScreen, type StartupChoice } from './failure-screen';
import { lazyPart, PartLoader, type LazyPart } from './lazy-part';
import type { ShellRuntime } from './offline/runtime';
import { takeWritingLock } from './lock';
import type { PanelId } from './panels';
import type { Root } from './root';
import { readPreferences } from './preferences';
import { shellTexts } from './texts';

/** How long closing the window waits for a copy being cancelled. */
const CLOSE_COPIES_LIMIT = 10_000;

/** How the shell reaches the Library (injected so tests and later parts can replace it). */
export interface LibraryAccess {
  open(options: { initial: { title: string; chapter: string; scene: string }; bookId?: string }): Promise<LibraryLike>;
  startupChoices(): Promise<StartupChoice[]>;
}

/** What the workspace's module brings: the root view and what it draws. */
export interface WorkspaceCode {
  readonly Root: typeof Root;
  readonly WORKSPACE_SLOTS: WorkspaceSlots;
}

/** Everything the page needs to boot. */
export interface ShellOptions {
  root: HTMLElement;
  access: LibraryAccess;
  /** The workspace's code, loading while the lock is taken and the library opens. */
  workspace: LazyPart<WorkspaceCode>;
  /** The page's offline shell, created with the page. */
  runtime: ShellRuntime;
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
    // A release that waits is taken before any work opens, so the old one never opens it.
    if (await options.runtime.applyOpeningUpdate()) {
      release();
      location.reload();
      return new Promise<never>(() => undefined);
    }
    library = await options.access.open({
      initial: { title: t.newWorkTitle, chapter: t.newWorkChapter, scene: t.newWorkScene },
      ...(bookId ? { bookId } : {}),
    });
    const opened = library;
    const closing = new CloseHooks();
    const { Root, WORKSPACE_SLOTS: slots } = await options.workspace.load();
    if (isPackaged()) {
      // A failed close leaves the window open: nothing is lost, the author can try again. A copy
      // being written is cancelled and waited for, so that no half-written file stays behind.
      installCloseHandler(
        () =>
          void opened
            .reloadAfterSaving(async () => {
              await closing.run(CLOSE_COPIES_LIMIT);
              return invokeHost('finish_close');
            })
            .catch(() => undefined),
      );
    }
    let initialPanel: PanelId | null = null;
    const assistanceReturn = location.hash === '#assistance';
    if (assistanceReturn) {
      initialPanel = 'assistance';
      history.replaceState(history.state, '', location.pathname + location.search);
    }
    render(
      <Root
        library={opened}
        runtime={options.runtime}
        slots={slots}
        initialPrefs={prefs}
        initialPanel={initialPanel}
        assistanceReturn={assistanceReturn}
        closing={closing}
      />,
      options.root,
    );
    void options.runtime.start().catch(() => undefined);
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

// The recovery reader's control is drawn by the failure screen only: its code loads with it.
const readerPart = lazyPart(() => import('../records/panels').then((m) => m.RecoveryReaderControl));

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
    const locked = error instanceof Error && error.message === ShellCode.alreadyOpen;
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
        readerControl={
          <PartLoader part={readerPart} language={prefs.language}>
            {(RecoveryReaderControl) => <RecoveryReaderControl language={prefs.language} />}
          </PartLoader>
        }
      />,
      options.root,
    );
  });
}
