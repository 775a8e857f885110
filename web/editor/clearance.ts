/**
 * Keeping the line being typed clear of what floats over the writing area: the top chrome above,
 * and below it the location bar, the notice, the session counter and the save indicator.
 */
import { EditorView } from '@codemirror/view';
import type { RefObject } from 'preact';
import { useLayoutEffect } from 'preact/hooks';

/**
 * Marks an element that floats over the writing area: "top" for one along its top edge, "bottom"
 * for one along its bottom edge. Elements of any part may carry it.
 */
export const COVERS_WRITING = 'data-covers-writing';

/** Space kept between the line being typed and a floating element. */
const GAP = 8;

/** A box in viewport pixels. */
interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * The part of `within` left visible by the floating elements that overlap `column` horizontally:
 * its top edge moves below those along the top, its bottom edge above those along the bottom.
 */
export function uncoveredSpan(column: Box, within: Box, covers: readonly { edge: string | null; box: Box }[]): { top: number; bottom: number } {
  let top = within.top;
  let bottom = within.bottom;
  for (const { edge, box } of covers) {
    if (box.bottom <= box.top || box.right <= column.left || box.left >= column.right) continue;
    if (edge === 'top') top = Math.max(top, box.bottom + GAP);
    else bottom = Math.min(bottom, box.top - GAP);
  }
  return { top, bottom };
}

function coversOf(doc: Document): { edge: string | null; box: Box }[] {
  return [...doc.querySelectorAll(`[${COVERS_WRITING}]`)].map((el) => ({ edge: el.getAttribute(COVERS_WRITING), box: el.getBoundingClientRect() }));
}

function windowBox(): Box {
  return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}

/**
 * Tells the editor which margins of the window the floating elements cover, so that scrolling
 * the cursor into view (as every keystroke does) stops short of them.
 */
export const keepClearOfChrome = EditorView.coveredMargins.of((view) => {
  const span = uncoveredSpan(view.contentDOM.getBoundingClientRect(), windowBox(), coversOf(view.dom.ownerDocument));
  return { top: span.top, bottom: span.bottom, elt: view.dom };
});

/**
 * Gives the writing page room at its end to scroll its last line above the floating elements
 * (at least its own bottom padding): the CSS variable `--writing-clearance` on the page, kept
 * current as the window, the page and those elements change.
 */
export function useWritingClearance(page: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = page.current;
    const area = el?.closest<HTMLElement>('.writing-area');
    const frame = el?.closest<HTMLElement>('.atelier');
    if (!el || !area || !frame) return;
    let last = '';
    const update = () => {
      const bottom = windowBox().bottom;
      const span = uncoveredSpan(el.getBoundingClientRect(), windowBox(), coversOf(el.ownerDocument));
      const value = `${Math.max(0, Math.ceil(bottom - span.bottom))}px`;
      if (value !== last) el.style.setProperty('--writing-clearance', (last = value));
    };
    const sizes = new ResizeObserver(update);
    const watch = () => {
      sizes.disconnect();
      sizes.observe(el);
      sizes.observe(frame);
      for (const cover of el.ownerDocument.querySelectorAll(`[${COVERS_WRITING}]`)) sizes.observe(cover);
      update();
    };
    // The notice and the location bar come and go as children of the frame and the writing area.
    const children = new MutationObserver(watch);
    children.observe(frame, { childList: true });
    children.observe(area, { childList: true });
    watch();
    return () => {
      children.disconnect();
      sizes.disconnect();
    };
  }, []);
}
