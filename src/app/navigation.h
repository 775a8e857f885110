// What the webview may load and open: only the application origin, never
// another window, never a connection the page did not make.
#pragma once

#include <webkit2/webkit2.h>

namespace mirl {

/// The navigation filter, the new-window refusal and the download rule of
/// the main webview.
void install_navigation_policy(WebKitWebView* view);

/// Turns off the engine's link pre-connection in `settings`.
void turn_off_link_preconnect(WebKitSettings* settings);

}  // namespace mirl
