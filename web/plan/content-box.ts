/**
 * The panel's scrolling content box holding `el`: the open panel when there
 * is one (menus stay inside it, drags scroll it).
 */
export function panelContent(el: Element): HTMLElement | null {
  return el.closest<HTMLElement>('#work-panel') ?? el.closest<HTMLElement>('.panel-body');
}
