/** The work's panels: its plan, search, details, trash, and its text brought in or written out. */
import { ExportPanel } from '../../export';
import { ImportPanel } from '../../import';
import { PlanPanel, StructureKindGroup, TextLanguageGroup, TrashPanel } from '../../plan';
import { SearchPanelContent } from '../../search';
import type { PanelTable } from '../contract';
import { WorkDetailsSection } from '../library-panel';

/** The content of the work's panels. */
export const PLAN_PANELS: PanelTable = {
  plan: (ctx) => (
    <PlanPanel
      ctx={ctx}
      search={<SearchPanelContent ctx={ctx} inline />}
      details={<WorkDetailsSection library={ctx.library} language={ctx.prefs.language} />}
    />
  ),
  search: (ctx) => <SearchPanelContent ctx={ctx} />,
  details: (ctx) => (
    <>
      <WorkDetailsSection library={ctx.library} language={ctx.prefs.language} open />
      <StructureKindGroup ctx={ctx} />
      <TextLanguageGroup ctx={ctx} />
    </>
  ),
  trash: (ctx) => <TrashPanel ctx={ctx} />,
  import: (ctx) => <ImportPanel ctx={ctx} />,
  export: (ctx) => <ExportPanel ctx={ctx} />,
};
