/** Whether the open panel holds a draft or a pending action, and whether a click closes it. */

const PENDING_SELECTOR = [
  '.inline-action:not(.work-details-dialog)',
  '.version-confirm',
  '.review-confirm',
  '.replacement-preview',
  '.passage-draft',
  '.genesis-preview',
  '.invitation',
  '.assistance-review',
  '.disconnect-device > p:first-of-type',
  '[aria-busy="true"]',
  'form input:disabled',
  'form textarea:disabled',
  '.publication-review textarea:disabled',
  '.archive-panel input:disabled',
].join(', ');

const UNTRACKED_INPUT_TYPES = new Set(['search', 'checkbox', 'radio', 'range', 'color', 'number']);

/** Elements the user typed into, recorded by the workspace's input listener. */
const typedInto = new WeakSet<Element>();

/** Records typing into a field, when that kind of field counts as a draft. */
export function noteTyping(target: EventTarget | null): void {
  if (!(target instanceof Element)) return;
  if (target instanceof HTMLTextAreaElement) typedInto.add(target);
  else if (target instanceof HTMLInputElement && !UNTRACKED_INPUT_TYPES.has(target.type)) typedInto.add(target);
}

/** The panel holds text the user would lose. */
export function hasDraft(panel: Element): boolean {
  for (const field of panel.querySelectorAll('input, textarea')) {
    const el = field as HTMLInputElement | HTMLTextAreaElement;
    if (el instanceof HTMLInputElement && el.type === 'file') {
      if (el.files && el.files.length > 0) return true;
      continue;
    }
    const filled = el.value.trim() !== '';
    if (filled && (el.readOnly || typedInto.has(el))) return true;
  }
  return false;
}

/** The panel shows a confirmation step or work under way. */
export function hasPendingAction(panel: Element): boolean {
  return panel.querySelector(PENDING_SELECTOR) !== null;
}

/** An inline action (other than the details dialog) is open somewhere. */
export function inlineActionOpen(root: ParentNode): boolean {
  return root.querySelector('.inline-action:not(.work-details-dialog)') !== null;
}

const INTERACTIVE = 'button, a[href], input, select, textarea, label, summary, details, dialog, [role="button"], [role="link"], [role="tab"], [role="menuitem"]';

function hasOwnText(el: Element): boolean {
  for (const node of el.childNodes) if (node.nodeType === 3 && (node.textContent ?? '').trim() !== '') return true;
  return false;
}

/** What a click needs to know besides its target. */
export interface ClickContext {
  panel: Element | null;
  writingArea: Element | null;
  modalOpen: boolean;
  endsSelection: boolean;
  onScrollbar: boolean;
}

/** Whether a primary click closes the open panel. */
export function clickClosesPanel(event: MouseEvent, ctx: ClickContext): boolean {
  if (event.button !== 0 || event.defaultPrevented || !ctx.panel) return false;
  if (ctx.modalOpen || ctx.endsSelection || ctx.onScrollbar) return false;
  if (hasDraft(ctx.panel) || hasPendingAction(ctx.panel)) return false;
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return false;
  if (target.closest(INTERACTIVE)) return false;
  const inWriting = ctx.writingArea?.contains(target) ?? false;
  if (!inWriting) {
    const editable = target.closest('[contenteditable=""], [contenteditable="true"]');
    if (editable) return false;
    const tabbable = target.closest('[tabindex]');
    if (tabbable && Number(tabbable.getAttribute('tabindex')) >= 0) return false;
  }
  if (!ctx.panel.contains(target)) return true;
  return !hasOwnText(target);
}
