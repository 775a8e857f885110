// The one webview: its site-data folders, the asset scheme, the page's
// scripts, the settings and the navigation rules.
#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace mirl {

/// What the webview is built from.
struct WebViewSetup {
  std::string data_dir;                    // the host's data folder
  std::string cache_dir;                   // the host's cache folder
  std::string policy;                      // every page's security policy
  std::vector<std::string> page_scripts;   // run in the top frame before the page's own
  bool automation = false;                 // test build under WebDriver only
  std::string relay_binding;               // the relay address the page may reach
};

/// Creates the webview (a floating widget, owned by the container it is
/// added to). It loads nothing yet.
WebKitWebView* create_web_view(const WebViewSetup& setup);

}  // namespace mirl
