/** What each part of the front end draws inside the workspace. */
import { FullscreenButton, LocationBar, ManuscriptPage, SessionCounter, SessionPanel, UndoRedo } from '../editor';
import { HistoryPanel } from './history';
import { LibraryPanel } from './library-panel';
import type { WorkspaceSlots } from './workspace';

export const workspaceSlots: WorkspaceSlots = {
  panel(id, ctx) {
    const language = ctx.prefs.language;
    switch (id) {
      case 'library':
        return <LibraryPanel library={ctx.library} language={language} showNotice={ctx.showNotice} openWork={ctx.openWork} />;
      case 'timeline':
        return <HistoryPanel writer={ctx.writer} language={language} sceneId={ctx.sceneId} showNotice={ctx.showNotice} />;
      case 'session':
        return <SessionPanel session={ctx.session} words={ctx.words} language={language} scenes={ctx.work.scenes.filter((s) => !s.trashed).length} />;
      default:
        return null;
    }
  },
  railStart(ctx) {
    return (
      <UndoRedo view={ctx.view} undoManager={ctx.scene ? ctx.writer.undoFor(ctx.scene.text) : null} language={ctx.prefs.language} />
    );
  },
  chromeEnd(ctx) {
    return <FullscreenButton language={ctx.prefs.language} showNotice={ctx.showNotice} onEnter={() => ctx.openPanel(null)} />;
  },
  writing(ctx) {
    const { scene, prefs } = ctx;
    if (!scene) return null;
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
