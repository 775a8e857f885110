// The application origin app://localhost: the custom scheme that serves the
// embedded assets to the webview.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace mirl {

/// Registers the "app" scheme on `context` as a secure, CORS-enabled origin
/// answering from the embedded assets, every page under `policy`.
void register_asset_scheme(WebKitWebContext* context, std::string policy);

}  // namespace mirl
