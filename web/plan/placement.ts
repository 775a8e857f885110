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
 * Places a menu of natural size `width` × `height` for `button`, inside
 * `content` shrunk by 8 px (and inside the window): below the button when it
 * fits, above otherwise, never wider or taller than that box.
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
  const below = button.bottom;
  const above = button.top - h;
  const top = below + h <= box.bottom ? below : above >= box.top ? above : Math.max(box.top, box.bottom - h);
  return { left, top, maxWidth, maxHeight };
}

/** Whether the button is still visible inside the content box. */
export function isVisibleIn(button: Rect, content: Rect): boolean {
  return button.bottom >= content.top && button.top <= content.bottom && button.right >= content.left && button.left <= content.right;
}
