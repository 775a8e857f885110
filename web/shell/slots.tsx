/** What each part of the front end draws inside the workspace. */
import { FullscreenButton, LocationBar, ManuscriptEditor, ManuscriptPage, SessionCounter, SessionPanel, UndoRedo } from '../editor';
import { AllScenesTrashed, PlanPanel, StructureKindGroup, TextLanguageGroup, TrashPanel } from '../plan';
import { ReferencesPanel } from '../references';
import { HistoryPanel } from '../history';
import { LibraryPanel } from './library-panel';
import type { WorkspaceSlots } from './workspace';

// The card editor keys its remembered selection by a per-text id.
const cardKeys = new WeakMap<object, string>();
function cardKey(text: object): string {
  let key = cardKeys.get(text);
  if (!key) cardKeys.set(text, (key = `card-${crypto.randomUUID()}`));
  return key;
}

export const workspaceSlots: WorkspaceSlots = {
  panel(id, ctx) {
    const language = ctx.prefs.language;
    switch (id) {
      case 'library':
        return <LibraryPanel library={ctx.library} language={language} showNotice={ctx.showNotice} openWork={ctx.openWork} />;
      case 'timeline':
        return <HistoryPanel writer={ctx.writer} language={language} sceneId={ctx.sceneId} showNotice={ctx.showNotice} />;
      case 'plan':
        return <PlanPanel ctx={ctx} />;
      case 'trash':
        return <TrashPanel ctx={ctx} />;
      case 'details':
        return (
          <>
            <StructureKindGroup ctx={ctx} />
            <TextLanguageGroup ctx={ctx} />
          </>
        );
      case 'references':
        return (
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
              />
            )}
          />
        );
      case 'session':
        return <SessionPanel session={ctx.session} words={ctx.words} language={language} scenes={ctx.work.scenes.filter((s) => !s.trashed).length} />;
      default:
        return null;
    }
  },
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
  writing(ctx) {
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
        />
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
  },
};
