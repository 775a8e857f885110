/** The plan panel: search, structure kind, text language, the plan, work details and work tools. */
import type { ComponentChildren } from 'preact';
import type { PanelContext, PanelId } from '../shell';
import { PlanList } from './plan-list';
import { StructureKindGroup } from './structure-kind-group';
import { TextLanguageGroup } from './text-language-group';

const TOOLS: readonly PanelId[] = ['archive', 'export', 'import'];

/**
 * The content of the `plan` panel. `search` (the inline search) and
 * `details` (the work details) are drawn by their own parts.
 */
export function PlanPanel(props: { ctx: PanelContext; search?: ComponentChildren; details?: ComponentChildren }) {
  const { ctx } = props;
  return (
    <div class="plan-panel">
      {props.search}
      <StructureKindGroup ctx={ctx} />
      <TextLanguageGroup ctx={ctx} />
      <PlanList ctx={ctx} />
      {props.details}
      <nav class="plan-tools" aria-label={ctx.panelTitle('plan')}>
        {TOOLS.map((id) => (
          <button type="button" key={id} onClick={() => ctx.openPanel(id)}>
            {`${ctx.panelTitle(id)}…`}
          </button>
        ))}
        <button type="button" onClick={() => ctx.openPanel('trash')}>
          {ctx.panelTitle('trash')}
        </button>
      </nav>
    </div>
  );
}
