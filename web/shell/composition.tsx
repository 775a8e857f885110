/**
 * What each part of the front end draws inside the workspace. Adding a panel is one entry in a
 * table of `panel-content/` (or a new table there, listed in `PANEL_PARTS`); its component lives in
 * its own folder. Each table's code loads the first time one of its panels opens: the workspace
 * draws without them.
 */
import { ConnectionController, createAssistanceClient } from '../assistance';
import { FullscreenButton, LocationBar, ManuscriptPage, SessionCounter, SessionPanel, UndoRedo } from '../editor';
import { AllScenesTrashed } from '../plan';
import { RevealRemembered } from '../search';
import { SyncStateButton } from '../sync';
import { flushSaved } from '../writer';
import type { PanelRender, PanelTable, WorkspaceSlots, WritingContext } from './contract';
import { lazyPart, PartLoader, type LazyPart } from './lazy-part';
import type { PanelId } from './panels';

/** The tables of panel content, each loaded on first use, by the name of its part. */
export const PANEL_PARTS = {
  library: lazyPart(() => import('./panel-content/library').then((m) => m.LIBRARY_PANELS)),
  plan: lazyPart(() => import('./panel-content/plan').then((m) => m.PLAN_PANELS)),
  records: lazyPart(() => import('./panel-content/records').then((m) => m.RECORDS_PANELS)),
  references: lazyPart(() => import('./panel-content/references').then((m) => m.REFERENCES_PANELS)),
  settings: lazyPart(() => import('./panel-content/settings').then((m) => m.SETTINGS_PANELS)),
  assistance: lazyPart(() => import('./panel-content/assistance').then((m) => m.ASSISTANCE_PANELS)),
} satisfies Record<string, LazyPart<PanelTable>>;

/** Loads every table of panel content (tests that draw panels at once). */
export function loadAllPanels(): Promise<unknown> {
  return Promise.all(Object.values(PANEL_PARTS).map((part) => part.load()));
}

// Which part draws each panel with content.
const PANEL_OF: Readonly<Partial<Record<PanelId, keyof typeof PANEL_PARTS>>> = {
  library: 'library',
  archive: 'library',
  recover: 'library',
  workshop: 'library',
  plan: 'plan',
  search: 'plan',
  details: 'plan',
  trash: 'plan',
  timeline: 'records',
  sceneContributions: 'records',
  workContributions: 'records',
  review: 'records',
  genesis: 'records',
  reader: 'records',
  references: 'references',
  import: 'plan',
  export: 'plan',
  settings: 'settings',
  privacy: 'settings',
  about: 'settings',
  collaboration: 'library',
  sync: 'library',
  join: 'library',
  separate: 'library',
  assistance: 'assistance',
};

// A panel drawn from its part once that has loaded; the part's key keeps one loader per part.
function fromPart(id: PanelId, name: keyof typeof PANEL_PARTS): PanelRender {
  const part = PANEL_PARTS[name];
  return (ctx) => (
    <PartLoader key={name} part={part} language={ctx.prefs.language}>
      {(table) => table[id]?.(ctx)}
    </PartLoader>
  );
}

/** The content of every panel that has one, by panel id. */
export const PANEL_CONTENT: PanelTable = {
  ...Object.fromEntries(Object.entries(PANEL_OF).map(([id, name]) => [id, fromPart(id as PanelId, name)])),
  // The session's counter is drawn with the workspace already.
  session: (ctx) => (
    <SessionPanel session={ctx.session} words={ctx.words} language={ctx.prefs.language} scenes={ctx.work.scenes.filter((s) => !s.trashed).length} />
  ),
};

function writing(ctx: WritingContext) {
  const { scene, prefs } = ctx;
  if (!scene) return <AllScenesTrashed ctx={ctx} />;
  return (
    <>
      <ManuscriptPage
        work={ctx.work}
        scene={scene}
        undoManager={ctx.writer.undoFor(scene.text)}
        focus={prefs.focus}
        format={prefs.format}
        measure={prefs.measure}
        language={prefs.language}
        onView={ctx.setView}
        awareness={ctx.library.presence?.awareness ?? null}
        frenchSpacing={prefs.frenchSpacing}
        initialSelection={ctx.resumeAt?.scene === scene.id ? ctx.resumeAt : null}
      />
      <RevealRemembered ctx={ctx} />
      <LocationBar
        work={ctx.work}
        sceneId={scene.id}
        language={prefs.language}
        onMove={(id) => {
          ctx.openPanel(null);
          ctx.selectScene(id);
        }}
      />
      <SessionCounter session={ctx.session} words={ctx.words} language={prefs.language} />
    </>
  );
}

/** The whole workspace as the page draws it. */
export const WORKSPACE_SLOTS: WorkspaceSlots = {
  panels: PANEL_CONTENT,
  writing,
  railStart(ctx) {
    // While a card is being edited, undo and redo act on it.
    const onCard = ctx.card.view && ctx.card.undoManager;
    return (
      <UndoRedo
        view={onCard ? ctx.card.view : ctx.view}
        undoManager={onCard ? ctx.card.undoManager : ctx.scene ? ctx.writer.undoFor(ctx.scene.text) : null}
        language={ctx.prefs.language}
      />
    );
  },
  assistance(library, returning) {
    return new ConnectionController({
      client: createAssistanceClient(),
      returning,
      // A sign-in may leave the page for the provider's: the open work is saved first.
      saved: async () => {
        const writer = library.writer;
        if (writer) await flushSaved(writer);
      },
      navigate: (url) => location.assign(url),
    });
  },
  chromeEnd(ctx) {
    return <FullscreenButton language={ctx.prefs.language} showNotice={ctx.showNotice} onEnter={() => ctx.openPanel(null)} />;
  },
  saveStateEnd(ctx) {
    return <SyncStateButton ctx={ctx} />;
  },
};
