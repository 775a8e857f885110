// The webview's context menu: only what writing needs (editing, spelling,
// input methods), never opening, saving or copying links and media.
#pragma once

#include <webkit2/webkit2.h>

namespace mirl {

/// Whether the menu keeps an item of `action`; the inspector only when
/// `developer` (the test build under WebDriver).
bool context_menu_keeps(WebKitContextMenuAction action, bool developer);

/// Trims every context menu of `view` to the items kept above.
void install_context_menu_filter(WebKitWebView* view, bool developer);

}  // namespace mirl
