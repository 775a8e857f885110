/*
 * Cuts WebKit's context menu down to an allow-list of stock actions each time it is about to open.
 * The signal handler trims the menu and its submenus in place, asking context_menu_keeps about
 * each plain item, then tidies the separators. If nothing is left, it suppresses the menu.
 */
#include "app/context_menu.h"

namespace mirl {
namespace {

void trim(WebKitContextMenu* menu, bool developer) {
  // Back to front, so removals keep the positions still to visit.
  for (int i = static_cast<int>(webkit_context_menu_get_n_items(menu)) - 1; i >= 0; --i) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, static_cast<guint>(i));
    if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item)) {
      trim(sub, developer);
      // A submenu is judged by what remains inside it, not by its own action.
      if (webkit_context_menu_get_n_items(sub) == 0) webkit_context_menu_remove(menu, item);
      continue;
    }
    if (!webkit_context_menu_item_is_separator(item) &&
        !context_menu_keeps(webkit_context_menu_item_get_stock_action(item), developer))
      webkit_context_menu_remove(menu, item);
  }
  // No separator at either end or twice in a row once items went.
  bool previous_separator = true;
  // The flag starts true, so a leading separator counts as a repeat. The index advances only past
  // items that stay: separator, Copy, separator, separator, Paste becomes Copy, separator, Paste.
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    bool separator = webkit_context_menu_item_is_separator(item);
    if (separator && previous_separator) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    previous_separator = separator;
    ++i;
  }
  // At most one separator can be left at the end, so one removal is enough. The n > 0 test keeps
  // the unsigned n - 1 from wrapping.
  guint n = webkit_context_menu_get_n_items(menu);
  if (n > 0 && webkit_context_menu_item_is_separator(webkit_context_menu_get_item_at_position(menu, n - 1)))
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, n - 1));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer developer) {
  trim(menu, developer != nullptr);
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: no menu at all
}

}  // namespace

bool context_menu_keeps(WebKitContextMenuAction action, bool developer) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return developer;
    // Anything not listed is dropped, including custom items.
    default:
      return false;
  }
}

void install_context_menu_filter(WebKitWebView* view, bool developer) {
  // The pointer serves only as a flag: the handler tests it for null and never dereferences it.
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), developer ? view : nullptr);
}

}  // namespace mirl
