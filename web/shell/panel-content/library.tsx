/** The library's panels: the works, copies of them, bringing them back, and sharing them between devices. */
import { CopiesPanel, LibraryCopyLinks, RecoverPanel, WorkshopPanel } from '../../archive/panels';
import { AutoCopySection } from '../../copies';
import { proposedForkTitle } from '../../library';
import { SceneContributions } from '../../records/panels';
import { CollaborationPanel, JoinPanel, SeparatePanel, SyncPanel } from '../../sync';
import type { PanelTable } from '../contract';
import { LibraryPanel } from '../library-panel';
import { revealPassage } from './reveal';

/** The content of the library's and the sharing panels. */
export const LIBRARY_PANELS: PanelTable = {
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
  archive: (ctx) => {
    const copies = ctx.copies;
    return (
      <CopiesPanel
        language={ctx.prefs.language}
        library={ctx.library}
        openPanel={ctx.openPanel}
        autoCopies={
          copies
            ? (prepared) => (
                <AutoCopySection
                  manager={copies}
                  language={ctx.prefs.language}
                  archive={prepared.archive}
                  stored={prepared.stored}
                  panelBusy={prepared.busy || ctx.library.busy}
                />
              )
            : undefined
        }
      />
    );
  },
  recover: (ctx) => <RecoverPanel language={ctx.prefs.language} library={ctx.library} />,
  workshop: (ctx) => <WorkshopPanel language={ctx.prefs.language} library={ctx.library} />,
  collaboration: (ctx) => <CollaborationPanel ctx={ctx} contributions={<SceneContributions ctx={ctx} reveal={revealPassage(ctx)} />} />,
  sync: (ctx) => <SyncPanel ctx={ctx} />,
  join: (ctx) => <JoinPanel ctx={ctx} />,
  separate: (ctx) => <SeparatePanel ctx={ctx} proposedTitle={proposedForkTitle(ctx.work.title, ctx.prefs.language)} />,
};
