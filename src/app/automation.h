// WebDriver automation of the test build. Allowing automation opens an
// inspector port to every local process, so the shipped program never does.
#pragma once

#ifdef MIRL_TEST_BUILD

#include <webkit2/webkit2.h>

namespace mirl {

/// Lets a WebDriver session drive `context`; call before creating its view.
void allow_automation(WebKitWebContext* context);

/// Hands `view` to every automation session `context` starts.
void hand_view_to_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace mirl

#endif
