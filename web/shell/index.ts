/**
 * The panel contract: everything a feature folder may take from the shell.
 *
 * The shell is the frame of the page. It composes the parts (it imports them); the parts never
 * import the shell at run time, only these types, with `import type`. The import check of
 * `./mirl test` fails on any cycle between folders, so a value taken from here would fail it.
 *
 * Adding a panel:
 *  1. Write its component in its own folder (for example `web/search/search-panel.tsx`), taking
 *     what it needs from a `PanelContext`: the open work (`ctx.work`, `ctx.writer`), the
 *     Library, the preferences (`ctx.prefs.language` picks the texts), and the workspace's
 *     services (`ctx.showNotice`, `ctx.requestName`, `ctx.openPanel`, `ctx.selectScene`,
 *     `ctx.panelTitle`). Export it from the folder's `index.ts`.
 *  2. Add one entry to a table of `web/shell/panel-content/` (the group its code loads with):
 *       search: (ctx) => <SearchPanel ctx={ctx} />,
 *     and name its group in `PANEL_OF` of `web/shell/composition.tsx`. A group's code loads the
 *     first time one of its panels opens (what the workspace itself imports comes with the
 *     workspace). The panel ids, their titles, rail families, back targets and tab groups
 *     are already in `web/shell/panels.ts`; a panel without an entry shows that it is coming.
 *
 * Texts: each folder keeps its own two-language table (`texts.ts`, the same keys under "fr" and
 * "en", keyed by `Language` from `web/base`); a panel's title comes from `ctx.panelTitle(id)`.
 * Give `ctx.showNotice` a function of the language (`(l) => texts(l).failed`) so that a notice
 * left open follows a change of language; counts take their noun through `countForm`.
 * A name request with an `anchor` opens where the part draws `ctx.nameDialogAt(anchor)` (next to
 * the row it names); its `refusal` says what is wrong with a refused name.
 * Error codes the panel shows come from its folder's `errors.ts`; capacity refusals read
 * through `capacityMessage` of `web/model`. Styles go beside the component (`x.css`), imported
 * once from `web/styles.css`.
 *
 * Writing-area parts (the editor, the location bar, undo and redo, fullscreen) fill the other
 * slots of `WorkspaceSlots` in the same file, with a `WritingContext`. Anything that floats over
 * the writing area carries `data-covers-writing` ("top" or "bottom"), so that the line being
 * typed stays clear of it.
 */
export type {
  BookEntry,
  CardTarget,
  EditorSelectionInfo,
  LibraryLike,
  PanelContext,
  PanelRender,
  PanelTable,
  WorkspaceSlots,
  WritingContext,
} from './contract';
export type { NameRequest } from './name-dialog';
export type { MenuFamily, PanelId } from './panels';
export type { Preferences, Theme } from './preferences';
export type { OfflineState, ShellRuntime } from './offline';
