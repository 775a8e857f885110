#ifdef MIRL_TEST_BUILD

#include "app/automation.h"

#include "build_config.h"

namespace mirl {
namespace {

// The session asks for a browsing context: it gets the one window's view.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  g_autoptr(WebKitApplicationInfo) app = webkit_application_info_new();
  webkit_application_info_set_name(app, "MIRL");
  webkit_application_info_set_version(app, MIRL_BUILD_VERSION_MAJOR, MIRL_BUILD_VERSION_MINOR,
                                      MIRL_BUILD_VERSION_MICRO);
  webkit_automation_session_set_application_info(session, app);
  // Tied to the view: the handler goes when the view does.
  g_signal_connect_object(session, "create-web-view", G_CALLBACK(on_create_web_view), view, G_CONNECT_DEFAULT);
}

}  // namespace

void allow_automation(WebKitWebContext* context) { webkit_web_context_set_automation_allowed(context, TRUE); }

void hand_view_to_automation(WebKitWebContext* context, WebKitWebView* view) {
  g_signal_connect_object(context, "automation-started", G_CALLBACK(on_automation_started), view, G_CONNECT_DEFAULT);
}

}  // namespace mirl

#endif
