/** What a drag draws over the plan: its status, the floating label and the drop line. */
import type { PlanTexts } from './texts';
import { Drag, type DragView } from './use-drag';

/** The overlay of the drag under way. */
export function DragOverlay(props: { view: DragView; t: PlanTexts }) {
  const { view, t } = props;
  return (
    <>
      <p class="plan-drag-status" role="status">
        {t.dragging}
      </p>
      <div class="plan-drag-label" aria-hidden="true" style={{ left: `${view.x + Drag.labelOffset}px`, top: `${view.y + Drag.labelOffset}px` }}>
        {view.item.title}
      </div>
      {view.target && (
        <div
          class="plan-drop-line"
          aria-hidden="true"
          style={{ top: `${view.target.line.top}px`, left: `${view.target.line.left}px`, width: `${view.target.line.width}px` }}
        />
      )}
    </>
  );
}
