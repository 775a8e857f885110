/** The search panel as the workspace draws it: in its own panel, or inline at the top of the plan. */
import type { PanelContext } from '../shell';
import { rememberMatch } from './remembered';
import { SearchPanel } from './search-panel';

/** The `search` panel's content, or with `inline` the plan panel's search. */
export function SearchPanelContent(props: { ctx: PanelContext; inline?: boolean }) {
  const { ctx } = props;
  return (
    <SearchPanel
      writer={ctx.writer}
      language={ctx.prefs.language}
      inline={props.inline}
      showNotice={ctx.showNotice}
      onChoose={(match) => {
        rememberMatch(ctx.writer, match);
        ctx.selectScene(match.sceneId);
        ctx.openPanel(null);
      }}
    />
  );
}
