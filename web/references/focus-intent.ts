/** Focus that follows a change once it is drawn, unless the author moved focus meanwhile. */

/** A remembered intent: the control that made the change and the targets, best first. */
export interface FocusIntent {
  control: Element | null;
  targets: readonly string[];
}

function usable(el: HTMLElement): boolean {
  return !(el as HTMLButtonElement).disabled && el.closest('[inert]') === null;
}

/**
 * Applies `intent` inside `root`: focus moves to the first target that
 * exists, is enabled and not inert, and only while focus is still on the
 * control that made the change (or fell to the page body with it). Answers
 * whether the intent is done (applied or cancelled).
 */
export function applyFocusIntent(root: ParentNode, intent: FocusIntent): boolean {
  const active = document.activeElement;
  const stayed = active === intent.control || active === null || active === document.body;
  if (!stayed) return true;
  for (const selector of intent.targets) {
    const el = root.querySelector<HTMLElement>(selector);
    if (el && usable(el)) {
      el.focus();
      return true;
    }
  }
  return false;
}
