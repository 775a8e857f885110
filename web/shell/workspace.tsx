/** The workspace of the active work: rail, panel, writing area and their chrome. */
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { EditorView } from '@codemirror/view';
import type { ConnectionController } from '../assistance';
import { liveCount, numberFormat, sceneNeighbours, scenesInOrder, useSession, workWordCount } from '../editor';
import { countForm } from '../base';
import { renameWork } from '../model';
import { readableWork, type Writer } from '../writer';
import type { CopiesManager } from '../copies';
import type { CardTarget, EditorSelectionInfo, LibraryLike, PanelContext, WorkspaceSlots, WritingContext } from './contract';
import { NameDialog, type NameRequest } from './name-dialog';
import type { ShellRuntime } from './offline/runtime';
import { showNotice } from './notice';
import { NoticeBox } from './notice-box';
import { PanelFrame } from './panel-frame';
import { PANELS, panelTitle, type PanelId } from './panels';
import type { Preferences } from './preferences';
import { Rail } from './rail';
import { SaveIndicator } from './save-indicator';
import { shellTexts } from './texts';
import { readPosition } from './positions';
import { useWriterRenders } from './use-writer-renders';
import { rememberPosition, useClickOutside, useLeaveGuard, usePanelFields, useRememberedPosition, useWorkspaceKeys, type LiveScene } from './workspace-hooks';

/** Props of {@link Workspace}. */
export interface WorkspaceProps {
  readonly library: LibraryLike;
  readonly runtime: ShellRuntime;
  readonly writer: Writer;
  readonly prefs: Preferences;
  setPrefs(next: Preferences): void;
  readonly slots: WorkspaceSlots;
  readonly initialPanel?: PanelId | null;
  openWork(id: string): Promise<void>;
  readonly copies?: CopiesManager | null;
  /** The page's assistance connection. */
  readonly assistance?: ConnectionController | null;
}

/** The workspace of one work; it is rebuilt when the active work changes. */
export function Workspace(props: WorkspaceProps) {
  const { library, writer, prefs, slots } = props;
  const language = prefs.language;
  const t = shellTexts(language);
  useWriterRenders(writer);
  const work = readableWork(writer);
  const scenes = useMemo(() => (work ? scenesInOrder(work) : []), [work]);
  const [panel, setPanel] = useState<PanelId | null>(props.initialPanel ?? null);
  const [nameRequest, setNameRequest] = useState<NameRequest | null>(null);
  const workId = library.activeId ?? null;
  // The scene and selection this device left the work at, used once as the workspace is built.
  const [resumeAt, setResumeAt] = useState(() => {
    const left = workId ? readPosition(workId) : null;
    return left && scenes.some((s) => s.id === left.scene) ? left : null;
  });
  const [sceneId, setSceneId] = useState<string | null>(resumeAt?.scene ?? scenes[0]?.id ?? null);
  const rootRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLElement>(null);
  const writingRef = useRef<HTMLElement>(null);
  const els = { root: rootRef, panel: panelRef, writing: writingRef };
  const [view, setView] = useState<EditorView | null>(null);
  const [card, setCardState] = useState<CardTarget>({ view: null, undoManager: null });
  const setCard = useCallback((update: Partial<CardTarget>) => setCardState((c) => ({ ...c, ...update })), []);
  const viewRef = useRef<EditorView | null>(null);
  viewRef.current = view;

  // A scene that went to the trash or vanished gives way to the first active one.
  const scene = scenes.find((s) => s.id === sceneId) ?? scenes[0] ?? null;
  const sceneRef = useRef(scene);
  sceneRef.current = scene;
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
  // A panel opened from the rail takes the keyboard with it.
  const focusPanel = useRef(false);
  const togglePanel = (id: PanelId) => {
    focusPanel.current = panel !== id;
    openPanel(panel === id ? null : id);
  };

  // As the location bar's buttons do: the panel closes and the next (previous) scene opens, and
  // the keyboard goes on in its editor.
  const focusNextView = useRef(false);
  const stepTo = useRef((_direction: 1 | -1) => undefined as void);
  stepTo.current = (direction) => {
    if (!work || !scene) return;
    const { previous, next } = sceneNeighbours(work, scene.id);
    const target = direction > 0 ? next : previous;
    if (!target) return;
    openPanel(null);
    focusNextView.current = true;
    setSceneId(target.id);
  };
  const stepScene = useCallback((direction: 1 | -1) => stepTo.current(direction), []);
  const viewScene = useRef<string | null>(null);
  viewScene.current = scene?.id ?? null;
  // The live view and the scene it was built for, which the position remembers.
  const live = useRef<LiveScene | null>(null);
  useRememberedPosition(workId, () => live.current);
  const onView = useCallback((next: EditorView | null) => {
    setView(next);
    // A view going away is still readable here: where it was left is written before it goes.
    if (!next) rememberPosition(workId, live.current);
    live.current = next && viewScene.current ? { scene: viewScene.current, view: next } : null;
    if (next) {
      rememberPosition(workId, live.current);
      setResumeAt(null);
    }
    if (next && focusNextView.current) {
      focusNextView.current = false;
      next.focus();
    }
  }, []);

  usePanelFields(els, panel, focusPanel);
  useWorkspaceKeys(els, panel, writer, openPanel, stepScene);
  useClickOutside(els, panel, closePanel);
  useLeaveGuard(writer);

  // The open scene counts from the editor's running count, the others from the Writer's cache.
  const wordCount = work ? workWordCount(work.scenes, (text) => writer.words(text), liveCount(view)) : 0;
  const session = useSession(wordCount);

  // The selection as the editor holds it now; a view that no longer shows the scene's text has none.
  const editorSelection = useCallback((): EditorSelectionInfo | null => {
    const current = viewRef.current;
    const open = sceneRef.current;
    if (!current || !open || current.state.doc.toString() !== open.text.toString()) return null;
    const main = current.state.selection.main;
    return { sceneId: open.id, from: main.from, to: main.to, changeId: writer.changeId };
  }, [writer]);

  const requestSerial = useRef(0);
  const requestName = useCallback((request: NameRequest) => {
    requestSerial.current += 1;
    setNameRequest({ ...request, opener: request.opener ?? (document.activeElement as HTMLElement | null) });
  }, []);
  const closeNameRequest = useCallback(() => setNameRequest(null), []);
  const nameDialog = nameRequest && (
    <NameDialog key={requestSerial.current} request={nameRequest} language={language} onClose={closeNameRequest} showNotice={showNotice} />
  );

  if (!work) return <div class="atelier atelier-unreadable" role="alert">{t.genericError}</div>;

  const ctx: PanelContext = {
    library,
    runtime: props.runtime,
    writer,
    work,
    prefs,
    setPrefs: props.setPrefs,
    sceneId: scene?.id ?? null,
    panelTitle: (id) => panelTitle(id, language),
    openPanel,
    selectScene: setSceneId,
    requestName,
    nameDialogAt: (anchor) => (nameRequest?.anchor === anchor ? nameDialog : null),
    showNotice,
    openWork: props.openWork,
    session,
    words: wordCount,
    card,
    setCard,
    editorSelection,
    copies: props.copies ?? null,
    assistance: props.assistance ?? null,
  };
  const writingCtx: WritingContext = { ...ctx, scene, scenes, view, setView: onView, resumeAt };

  const family = panel ? PANELS[panel].family : null;
  const authorOrLibrary = family === 'library' || family === 'author';
  const content = panel ? (slots.panels[panel]?.(ctx) ?? <p class="panel-empty">{t.panelEmpty}</p>) : null;

  return (
    <div
      ref={rootRef}
      class="atelier"
      data-menu-family={family ?? undefined}
      style={{ '--measure': String(prefs.measure) } as Record<string, string>}
    >
      <Rail
        t={t}
        workTitle={work.title}
        panel={panel}
        words={`${numberFormat(language).format(wordCount)} ${countForm(language, wordCount, t.words)}`}
        start={slots.railStart?.(writingCtx)}
        togglePanel={togglePanel}
      />

      <PanelFrame
        panelRef={panelRef}
        panel={panel}
        language={language}
        t={t}
        workTitle={work.title}
        naming={nameRequest !== null}
        topDialog={nameRequest && nameRequest.anchor === undefined ? nameDialog : null}
        renameWork={(opener) =>
          requestName({ heading: panelTitle('details', language), initial: work.title, opener, action: (title) => renameWork(writer.doc, title) })
        }
        closeNameRequest={closeNameRequest}
        openPanel={openPanel}
      >
        {content}
      </PanelFrame>

      <main class="writing-area" ref={writingRef}>
        <div class="top-chrome" data-covers-writing="top">
          <span class="work-title" title={authorOrLibrary ? undefined : work.title}>
            {authorOrLibrary ? '' : work.title}
          </span>
          {slots.chromeEnd?.(writingCtx)}
        </div>
        {slots.writing?.(writingCtx)}
      </main>

      <SaveIndicator
        writer={writer}
        title={work.title}
        language={language}
        showNotice={showNotice}
        syncControl={library.linked ? slots.saveStateEnd?.(writingCtx) : undefined}
      />
      <NoticeBox language={language} closeLabel={t.noticeClose} />
    </div>
  );
}
