/** The `import` panel: a text added to the open work. */
import type { PanelContext } from '../shell';
import { ImportControl } from './import-control';

/**
 * The import control in add mode. Once the draft is in the work its first
 * scene becomes the active scene and the plan shows where it went.
 */
export function ImportPanel(props: { ctx: PanelContext }) {
  const { ctx } = props;
  return (
    <div class="import-panel">
      <ImportControl
        mode="add"
        language={ctx.prefs.language}
        importDraft={(draft) => ctx.writer.importDraft(draft)}
        onAdded={(sceneId) => {
          ctx.selectScene(sceneId);
          ctx.openPanel('plan');
        }}
        showNotice={ctx.showNotice}
      />
    </div>
  );
}
