/** The workspace of the active work: rail, panel, writing area and their chrome. */
import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { renameWork, type SceneView, type WorkView } from '../model';
import type { EditorView } from '@codemirror/view';
import type * as Y from 'yjs';
import { liveCount, scenesInOrder, useSession, workWordCount, type SessionControl } from '../editor';
import type { Writer } from '../writer';
import type { LibraryLike } from './library-contract';
import { NameDialog, type NameRequest } from './name-dialog';
import { currentNotice, showNotice, subscribeNotice } from './notice';
import { isPackaged, openWebsite, WEBSITE_HOST, WEBSITE_URL } from '../host';
import { clickClosesPanel, hasDraft, hasPendingAction, inlineActionOpen, noteTyping } from './panel-state';
import { PANELS, PERSONAL_TABS, WORK_TABS, backTarget, panelTitle, tabLabel, type PanelId } from './panels';
import type { Preferences } from './preferences';
import { SaveIndicator } from './save-indicator';
import { PrivacyPanel, SettingsPanel } from './settings-panel';
import { shellTexts } from './texts';

/** What other parts draw inside the workspace. */
export interface WorkspaceSlots {
  /** The content of a panel, or nothing when that part is not offered. */
  panel?(id: PanelId, ctx: PanelContext): ComponentChildren | null;
  /** The writing area for a scene. */
  writing?(ctx: WritingContext): ComponentChildren;
  /** Controls of the rail before the library button (undo and redo). */
  railStart?(ctx: WritingContext): ComponentChildren;
  /** Controls at the end of the top chrome (fullscreen). */
  chromeEnd?(ctx: WritingContext): ComponentChildren;
}

/** Handed to panel contents. */
export interface PanelContext {
  library: LibraryLike;
  writer: Writer;
  work: WorkView;
  prefs: Preferences;
  sceneId: string | null;
  openPanel(id: PanelId | null): void;
  selectScene(id: string): void;
  requestName(request: NameRequest): void;
  showNotice(text: string): void;
  /** Opens another work, then its plan. */
  openWork(id: string): Promise<void>;
  /** The writing session of this workspace (counter and goal). */
  session: SessionControl;
  /** Words of the active manuscript. */
  words: number;
  card: CardTarget;
  setCard(update: Partial<CardTarget>): void;
}

/** Handed to the writing area. */
export interface WritingContext extends PanelContext {
  scene: SceneView | null;
  scenes: SceneView[];
  /** The live manuscript editor, when one is shown. */
  view: EditorView | null;
  setView(view: EditorView | null): void;
}

/** The card being edited in the references panel, the rail's undo target meanwhile. */
export interface CardTarget {
  view: EditorView | null;
  undoManager: Y.UndoManager | null;
}

function useWriterRevision(writer: Writer): number {
  const [revision, setRevision] = useState(0);
  useEffect(() => writer.subscribe(() => setRevision((n) => n + 1)), [writer]);
  return revision;
}

function useNotice(): string {
  const [text, setText] = useState(currentNotice());
  useEffect(() => subscribeNotice(setText), []);
  return text;
}

function readWork(writer: Writer): WorkView | null {
  try {
    return writer.work;
  } catch {
    return null;
  }
}

/** Tabs of a panel group, with arrow-key selection. */
function TabList(props: { ids: readonly PanelId[]; current: PanelId; language: Preferences['language']; onPick(id: PanelId): void }) {
  const onKey = (e: KeyboardEvent) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const i = props.ids.indexOf(props.current);
    const n = props.ids.length;
    const next =
      e.key === 'ArrowRight' ? (i + 1) % n : e.key === 'ArrowLeft' ? (i - 1 + n) % n : e.key === 'Home' ? 0 : e.key === 'End' ? n - 1 : -1;
    if (next < 0) return;
    e.preventDefault();
    props.onPick(props.ids[next]);
    requestAnimationFrame(() =>
      (e.currentTarget as HTMLElement | null)?.querySelector<HTMLElement>(`[data-tab="${props.ids[next]}"]`)?.focus(),
    );
  };
  return (
    <div class="panel-tabs" role="tablist" onKeyDown={onKey}>
      {props.ids.map((id) => (
        <button
          type="button"
          role="tab"
          key={id}
          data-tab={id}
          aria-selected={id === props.current}
          tabIndex={id === props.current ? 0 : -1}
          onClick={() => props.onPick(id)}
        >
          {tabLabel(id, props.language)}
        </button>
      ))}
    </div>
  );
}

/** The workspace of one work; it is rebuilt when the active work changes. */
export function Workspace(props: {
  library: LibraryLike;
  writer: Writer;
  prefs: Preferences;
  setPrefs(next: Preferences): void;
  slots: WorkspaceSlots;
  initialPanel?: PanelId | null;
  openWork(id: string): Promise<void>;
}) {
  const { library, writer, prefs, slots } = props;
  const language = prefs.language;
  const t = shellTexts(language);
  useWriterRevision(writer);
  const notice = useNotice();
  const work = readWork(writer);
  const scenes = useMemo(() => (work ? scenesInOrder(work) : []), [work]);
  const [panel, setPanel] = useState<PanelId | null>(props.initialPanel ?? null);
  const [nameRequest, setNameRequest] = useState<NameRequest | null>(null);
  const [sceneId, setSceneId] = useState<string | null>(scenes[0]?.id ?? null);
  const rootRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLElement>(null);
  const writingRef = useRef<HTMLElement>(null);
  const [view, setView] = useState<EditorView | null>(null);
  const [card, setCardState] = useState<CardTarget>({ view: null, undoManager: null });
  const setCard = useCallback((update: Partial<CardTarget>) => setCardState((c) => ({ ...c, ...update })), []);
  const viewRef = useRef<EditorView | null>(null);
  viewRef.current = view;
  const pointerDown = useRef<{ x: number; y: number } | null>(null);

  // A scene that went to the trash or vanished gives way to the first active one.
  const scene = scenes.find((s) => s.id === sceneId) ?? scenes[0] ?? null;
  useEffect(() => {
    if (scene && scene.id !== sceneId) setSceneId(scene.id);
  }, [scene, sceneId]);

  const focusAfterClose = useCallback(() => {
    if (viewRef.current) viewRef.current.focus();
    else rootRef.current?.querySelector<HTMLElement>('.rail-work')?.focus();
  }, []);

  const openPanel = useCallback(
    (id: PanelId | null) => {
      setNameRequest(null);
      setPanel(id);
      if (id === null) focusAfterClose();
    },
    [focusAfterClose],
  );
  const closePanel = useCallback(() => openPanel(null), [openPanel]);
  const togglePanel = (id: PanelId) => openPanel(panel === id ? null : id);

  // When a panel opens and focus was lost with the old one, bring it to the new panel's heading.
  useLayoutEffect(() => {
    const el = panelRef.current;
    if (!panel || !el) return;
    if (document.activeElement && document.activeElement !== document.body && document.contains(document.activeElement)) return;
    const target =
      el.querySelector<HTMLElement>('.panel-section-title') ??
      el.querySelector<HTMLElement>('.library-heading') ??
      el.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]');
    target?.focus({ preventScroll: true });
  }, [panel]);

  // Keyboard rules, in the capture phase while the workspace exists.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const root = rootRef.current;
      if (!root) return;
      const mod = e.ctrlKey || e.metaKey;
      if (e.key === 'Escape') {
        if (inlineActionOpen(root) || root.querySelector('.plan-move-menu, .plan-dragging')) return;
        if (panel) closePanel();
        showNotice('');
        return;
      }
      if (mod && !e.altKey && (e.key === 's' || e.key === 'S')) {
        e.preventDefault();
        void writer.flush().catch(() => undefined);
        return;
      }
      if (mod && !e.altKey && (e.key === 'f' || e.key === 'F')) {
        if (inlineActionOpen(root)) return;
        const el = panelRef.current;
        const target = e.target instanceof Element ? e.target : null;
        const fromPanelField =
          el && target && el.contains(target) && (target.closest('input, textarea, select') || (target as HTMLElement).isContentEditable);
        if (e.defaultPrevented || fromPanelField || (el && panel && (hasDraft(el) || hasPendingAction(el)))) return;
        e.preventDefault();
        e.stopPropagation();
        openPanel('search');
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [panel, writer, closePanel, openPanel]);

  // Closing the panel by a click outside it.
  useEffect(() => {
    const down = (e: PointerEvent) => (pointerDown.current = { x: e.clientX, y: e.clientY });
    const click = (e: MouseEvent) => {
      const el = panelRef.current;
      if (!panel || !el) return;
      const start = pointerDown.current;
      const moved = start ? Math.hypot(e.clientX - start.x, e.clientY - start.y) > 4 : false;
      const selection = document.getSelection()?.toString() ?? '';
      const target = e.target instanceof HTMLElement ? e.target : null;
      const onScrollbar =
        !!target && (e.offsetX > target.clientWidth || e.offsetY > target.clientHeight) && target.clientWidth > 0;
      const closes = clickClosesPanel(e, {
        panel: el,
        writingArea: writingRef.current,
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

  // Leaving the page with unsaved text asks first; hiding it saves.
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

  // Typing into panel fields is what makes a draft.
  useEffect(() => {
    const el = panelRef.current;
    if (!el) return;
    const onInput = (e: Event) => noteTyping(e.target);
    el.addEventListener('input', onInput, true);
    return () => el.removeEventListener('input', onInput, true);
  }, [panel]);

  // The open scene counts from the editor's running count, the others from the Writer's cache.
  const wordCount = work ? workWordCount(work.scenes, (text) => writer.words(text), liveCount(view)) : 0;
  const session = useSession(wordCount);

  const requestName = useCallback((request: NameRequest) => setNameRequest({ ...request, opener: request.opener ?? (document.activeElement as HTMLElement | null) }), []);

  if (!work) return <div class="atelier atelier-unreadable" role="alert">{t.genericError}</div>;

  const ctx: PanelContext = {
    library,
    writer,
    work,
    prefs,
    sceneId: scene?.id ?? null,
    openPanel,
    selectScene: setSceneId,
    requestName,
    showNotice,
    openWork: props.openWork,
    session,
    words: wordCount,
    card,
    setCard,
  };
  const writingCtx: WritingContext = {
    ...ctx,
    scene,
    scenes,
    view,
    setView,
  };

  const family = panel ? PANELS[panel].family : null;
  const authorOrLibrary = family === 'library' || family === 'author';
  const numberFormat = new Intl.NumberFormat(language);

  const onHomeLink = async (e: MouseEvent) => {
    if (!isPackaged()) return;
    e.preventDefault();
    if ((await openWebsite()) !== null) showNotice(`${t.websiteFailed} ${t.websiteAt(WEBSITE_HOST)}`);
  };

  const panelHeading = () => {
    if (!panel) return null;
    if (family === 'library') return <h2 class="library-heading" tabIndex={-1}>{t.library}</h2>;
    if (family === 'author') return <h2 tabIndex={-1}>{t.workshop}</h2>;
    if (panel === 'session') return <h2 tabIndex={-1}>{t.yourSession}</h2>;
    return (
      <h2>
        <button
          type="button"
          class="work-title-button"
          onClick={(e) =>
            requestName({
              heading: panelTitle('details', language),
              initial: work.title,
              opener: e.currentTarget as HTMLElement,
              action: (title) => renameWork(writer.doc, title),
            })
          }
        >
          {work.title}
        </button>
      </h2>
    );
  };

  const tabs = panel && WORK_TABS.includes(panel) ? WORK_TABS : panel && PERSONAL_TABS.includes(panel) ? PERSONAL_TABS : null;
  const back = panel ? (['plan', 'settings', 'session'].includes(panel) ? 'library' : backTarget(panel)) : null;

  const content = (() => {
    if (!panel) return null;
    if (panel === 'settings')
      return <SettingsPanel prefs={prefs} onChange={props.setPrefs} openPrivacy={() => openPanel('privacy')} />;
    if (panel === 'privacy') return <PrivacyPanel language={language} />;
    const given = slots.panel?.(panel, ctx);
    return given ?? <p class="panel-empty">{t.panelEmpty}</p>;
  })();

  return (
    <div
      ref={rootRef}
      class="atelier"
      data-menu-family={family ?? undefined}
      style={{ '--measure': String(prefs.measure) } as Record<string, string>}
    >
      <nav class="rail" aria-label="Mirl">
        <a
          class="home-link"
          href={WEBSITE_URL}
          target="_blank"
          rel="noopener noreferrer"
          aria-label={t.homeLabel}
          title={WEBSITE_HOST}
          onClick={onHomeLink}
        >
          m
        </a>
        {slots.railStart?.(writingCtx)}
        <button type="button" class="rail-button rail-library" aria-pressed={panel === 'library'} data-family="library" onClick={() => togglePanel('library')}>
          {t.library}
        </button>
        <button
          type="button"
          class="rail-button rail-work"
          aria-label={`${t.workLabel}${work.title}`}
          aria-pressed={panel === 'plan'}
          data-family="work"
          onClick={() => togglePanel('plan')}
        >
          {t.work}
        </button>
        <button type="button" class="rail-button rail-settings" aria-pressed={panel === 'settings'} data-family="author" onClick={() => togglePanel('settings')}>
          {t.workshop}
        </button>
        <button
          type="button"
          class="rail-button rail-session"
          aria-pressed={panel === 'session'}
          data-family="session"
          title={`${numberFormat.format(wordCount)} ${t.words}`}
          onClick={() => togglePanel('session')}
        >
          {t.progress}
        </button>
      </nav>

      <aside id="work-panel" ref={panelRef} hidden={!panel} class={panel ? `panel panel-${panel}` : 'panel'}>
        {panel && (
          <>
            <header class="panel-header">
              {back && (
                <button type="button" class="panel-back" onClick={() => (nameRequest ? setNameRequest(null) : openPanel(back))}>
                  {t.back}
                  {panelTitle(back, language)}
                </button>
              )}
              <button type="button" class="panel-close" onClick={closePanel}>
                {t.close}
              </button>
              {panelHeading()}
            </header>
            {tabs ? (
              <TabList ids={tabs} current={panel} language={language} onPick={openPanel} />
            ) : (
              <h3 class="panel-section-title" tabIndex={-1}>
                {panelTitle(panel, language)}
              </h3>
            )}
            {nameRequest && (
              <NameDialog request={nameRequest} language={language} onClose={() => setNameRequest(null)} showNotice={showNotice} />
            )}
            <div class="panel-body">{content}</div>
          </>
        )}
      </aside>

      <main class="writing-area" ref={writingRef}>
        <div class="top-chrome">
          <span class="work-title">{authorOrLibrary ? '' : work.title}</span>
          {slots.chromeEnd?.(writingCtx)}
        </div>
        {slots.writing?.(writingCtx)}
      </main>

      <SaveIndicator writer={writer} title={work.title} language={language} showNotice={showNotice} />
      {notice && (
        <div class="notice" role="alert">
          <span>{notice}</span>
          <button type="button" aria-label={t.noticeClose} onClick={() => showNotice('')}>
            ×
          </button>
        </div>
      )}
    </div>
  );
}
