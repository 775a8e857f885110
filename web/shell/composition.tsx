/**
 * What each part of the front end draws inside the workspace. Adding a panel is one entry in
 * `PANEL_CONTENT`; its component lives in its own folder.
 */
import { CopiesPanel, LibraryCopyLinks, RecoverPanel, WorkshopPanel } from '../archive/panels';
import { ComparisonView } from '../compare';
import { FullscreenButton, LocationBar, ManuscriptEditor, ManuscriptPage, SessionCounter, SessionPanel, UndoRedo } from '../editor';
import { ExportPanel } from '../export';
import { HistoryPanel } from '../history';
import { ImportPanel } from '../import';
import { AllScenesTrashed, PlanPanel, StructureKindGroup, TextLanguageGroup, TrashPanel } from '../plan';
import {
  GenesisPanel,
  HistoryContributions,
  RecoveryReaderControl,
  ReviewPanel,
  SceneContributions,
  VersionOpinions,
  WorkContributions,
  type RevealPassage,
} from '../records/panels';
import { ReferencesPanel } from '../references';
import { rememberMatch, RevealRemembered, SearchPanelContent } from '../search';
import { proposedForkTitle } from '../library';
import { CollaborationPanel, JoinPanel, SeparatePanel, SyncPanel, SyncStateButton } from '../sync';
import type { PanelContext, PanelTable, WorkspaceSlots, WritingContext } from './contract';
import { LibraryPanel, WorkDetailsSection } from './library-panel';
import { AboutPanel } from './offline/about-panel';
import { PrivacyPanel, SettingsPanel } from './settings-panel';

// The card editor keys its remembered selection by a per-text id.
const cardKeys = new WeakMap<object, string>();
function cardKey(text: object): string {
  let key = cardKeys.get(text);
  if (!key) cardKeys.set(text, (key = `card-${crypto.randomUUID()}`));
  return key;
}

// A contribution's passage is revealed the way a chosen search result is: remembered for the editor
// that next shows its scene, which drops any result waiting there.
const revealPassage =
  (ctx: PanelContext): RevealPassage =>
  (sceneId, from, to) => {
    const text = ctx.writer.work.scenes.find((s) => s.id === sceneId)?.text.toString() ?? '';
    rememberMatch(ctx.writer, { sceneId, from, to, text: text.slice(from, to), revision: ctx.writer.changeId });
  };

/** The content of every panel that has one, by panel id. */
export const PANEL_CONTENT: PanelTable = {
  library: (ctx) => (
    <>
      <LibraryPanel library={ctx.library} language={ctx.prefs.language} showNotice={ctx.showNotice} openWork={ctx.openWork} />
      <div class="library-join-link">
        <button type="button" class="open-join" onClick={() => ctx.openPanel('join')}>
          {`${ctx.panelTitle('join')}…`}
        </button>
      </div>
      <LibraryCopyLinks language={ctx.prefs.language} openPanel={ctx.openPanel} />
    </>
  ),
  archive: (ctx) => <CopiesPanel language={ctx.prefs.language} library={ctx.library} openPanel={ctx.openPanel} />,
  recover: (ctx) => <RecoverPanel language={ctx.prefs.language} library={ctx.library} />,
  workshop: (ctx) => <WorkshopPanel language={ctx.prefs.language} library={ctx.library} />,
  plan: (ctx) => (
    <PlanPanel
      ctx={ctx}
      search={<SearchPanelContent ctx={ctx} inline />}
      details={<WorkDetailsSection library={ctx.library} language={ctx.prefs.language} />}
    />
  ),
  search: (ctx) => <SearchPanelContent ctx={ctx} />,
  timeline: (ctx) => (
    <HistoryPanel
      writer={ctx.writer}
      language={ctx.prefs.language}
      sceneId={ctx.sceneId}
      showNotice={ctx.showNotice}
      // Another scene of the reading starts a fresh comparison.
      renderComparison={(input) => <ComparisonView key={input.sceneId} before={input.versionText} after={input.currentText} language={ctx.prefs.language} />}
      renderOpinions={(publication) => <VersionOpinions language={ctx.prefs.language} review={publication} />}
      renderContributions={(input) => (
        <HistoryContributions language={ctx.prefs.language} writer={ctx.writer} sceneId={input.sceneId} version={input.version} contributions={input.contributions} />
      )}
    />
  ),
  sceneContributions: (ctx) => <SceneContributions ctx={ctx} reveal={revealPassage(ctx)} />,
  workContributions: (ctx) => <WorkContributions ctx={ctx} reveal={revealPassage(ctx)} />,
  review: (ctx) => <ReviewPanel ctx={ctx} />,
  genesis: (ctx) => <GenesisPanel language={ctx.prefs.language} prepare={() => ctx.library.exportGenesis()} writer={ctx.writer} />,
  reader: (ctx) => <RecoveryReaderControl language={ctx.prefs.language} />,
  references: (ctx) => (
    <ReferencesPanel
      ctx={ctx}
      onCardEditor={(undoManager) => ctx.setCard({ undoManager })}
      editor={(card) => (
        <ManuscriptEditor
          sceneId={cardKey(card.text)}
          text={card.text}
          undoManager={card.undoManager}
          focus="all"
          format="prose"
          label={card.label}
          language={null}
          awareness={null}
          onView={(view) => ctx.setCard({ view })}
          frenchSpacing={ctx.prefs.frenchSpacing}
        />
      )}
    />
  ),
  trash: (ctx) => <TrashPanel ctx={ctx} />,
  import: (ctx) => <ImportPanel ctx={ctx} />,
  export: (ctx) => <ExportPanel ctx={ctx} />,
  details: (ctx) => (
    <>
      <WorkDetailsSection library={ctx.library} language={ctx.prefs.language} open />
      <StructureKindGroup ctx={ctx} />
      <TextLanguageGroup ctx={ctx} />
    </>
  ),
  settings: (ctx) => <SettingsPanel prefs={ctx.prefs} onChange={ctx.setPrefs} openPrivacy={() => ctx.openPanel('privacy')} />,
  privacy: (ctx) => <PrivacyPanel language={ctx.prefs.language} />,
  about: (ctx) => <AboutPanel runtime={ctx.runtime} library={ctx.library} language={ctx.prefs.language} showNotice={ctx.showNotice} />,
  collaboration: (ctx) => <CollaborationPanel ctx={ctx} contributions={<SceneContributions ctx={ctx} reveal={revealPassage(ctx)} />} />,
  sync: (ctx) => <SyncPanel ctx={ctx} />,
  join: (ctx) => <JoinPanel ctx={ctx} />,
  separate: (ctx) => <SeparatePanel ctx={ctx} proposedTitle={proposedForkTitle(ctx.work.title, ctx.prefs.language)} />,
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
  chromeEnd(ctx) {
    return <FullscreenButton language={ctx.prefs.language} showNotice={ctx.showNotice} onEnter={() => ctx.openPanel(null)} />;
  },
  saveStateEnd(ctx) {
    return <SyncStateButton ctx={ctx} />;
  },
};
