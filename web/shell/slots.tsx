/** What each part of the front end draws inside the workspace. */
import { HistoryPanel } from './history';
import { LibraryPanel } from './library-panel';
import type { WorkspaceSlots } from './workspace';

export const workspaceSlots: WorkspaceSlots = {
  panel(id, ctx) {
    switch (id) {
      case 'library':
        return <LibraryPanel library={ctx.library} language={ctx.prefs.language} showNotice={ctx.showNotice} openWork={ctx.openWork} />;
      case 'timeline':
        return <HistoryPanel writer={ctx.writer} language={ctx.prefs.language} sceneId={ctx.sceneId} showNotice={ctx.showNotice} />;
      default:
        return null;
    }
  },
  writing(ctx) {
    return (
      <article class="manuscript">
        <h1 class="scene-heading">{ctx.scene?.title}</h1>
      </article>
    );
  },
};
