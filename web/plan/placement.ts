/** Where the actions menu goes: fixed, inside the panel content's box. */

/** A box in viewport pixels. */
export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The menu's fixed-position style values, in pixels. */
export interface MenuPlace {
  left: number;
  top: number;
  maxWidth: number;
  maxHeight: number;
}

/** Margins and smallest sizes of the menu. */
export const enum MenuBox {
  margin = 8,
  minWidth = 80,
  minHeight = 44,
}

/**
 * Places a menu of natural size `width` × `height` for `button` (the box of
 * the button's row, so that the menu never covers it), inside `content`
 * shrunk by 8 px (and inside the window): right below when it fits, right
 * above otherwise, and when it fits neither way on the roomier side, shortened
 * to that room (it scrolls inside). Never wider or taller than the box.
 */
export function placeMenu(button: Rect, content: Rect, view: { width: number; height: number }, width: number, height: number): MenuPlace {
  const box = {
    left: Math.max(content.left, 0) + MenuBox.margin,
    top: Math.max(content.top, 0) + MenuBox.margin,
    right: Math.min(content.right, view.width) - MenuBox.margin,
    bottom: Math.min(content.bottom, view.height) - MenuBox.margin,
  };
  const maxWidth = Math.max(MenuBox.minWidth, box.right - box.left);
  const maxHeight = Math.max(MenuBox.minHeight, box.bottom - box.top);
  const w = Math.min(width, maxWidth);
  const h = Math.min(height, maxHeight);
  const left = Math.max(box.left, Math.min(button.left, box.right - w));
  const roomBelow = box.bottom - button.bottom;
  const roomAbove = button.top - box.top;
  if (h <= roomBelow) return { left, top: button.bottom, maxWidth, maxHeight };
  if (h <= roomAbove) return { left, top: button.top - h, maxWidth, maxHeight };
  const short = Math.max(MenuBox.minHeight, Math.max(roomBelow, roomAbove));
  if (roomBelow >= roomAbove) return { left, top: button.bottom, maxWidth, maxHeight: Math.min(maxHeight, short) };
  return { left, top: button.top - Math.min(h, short), maxWidth, maxHeight: Math.min(maxHeight, short) };
}

/** Whether the button is still visible inside the content box. */
export function isVisibleIn(button: Rect, content: Rect): boolean {
  return button.bottom >= content.top && button.top <= content.bottom && button.right >= content.left && button.left <= content.right;
}
