#include "app/webview.h"

#include "app/automation.h"
#include "app/context_menu.h"
#include "app/downloads.h"
#include "app/navigation.h"
#include "app/scheme.h"
#include "app/test_certificate.h"
#include "app/test_timing.h"

namespace mirl {

WebKitWebView* create_web_view(const WebViewSetup& setup) {
  // Explicit folders: by default WebKit derives them from the program name,
  // and the author's library lives there. They must never change.
  g_autoptr(WebKitWebsiteDataManager) manager =
      webkit_website_data_manager_new("base-data-directory", (setup.data_dir + "/webview").c_str(),
                                      "base-cache-directory", (setup.cache_dir + "/webview").c_str(), nullptr);
  g_autoptr(WebKitWebContext) context = webkit_web_context_new_with_website_data_manager(manager);
  timing_mark("web-context-made");
  // One local page: no memory spent caching pages for back and forward.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context, setup.policy);
  install_download_destination(context, setup.cache_dir + "/downloads");
#ifdef MIRL_TEST_BUILD
  if (setup.automation) allow_automation(context);
#endif
  trust_test_relay_certificate(context, setup.relay_binding);

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  static const char* const own_pages[] = {"app://localhost/*", nullptr};
  for (const std::string& source : setup.page_scripts) {
    // Top frame only, at document start, on the application's own pages:
    // before any page script and out of reach of frames.
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
    webkit_user_content_manager_add_script(content, script);
  }

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  turn_off_link_preconnect(settings);
  webkit_settings_set_enable_developer_extras(settings, setup.automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A swipe must not leave the page: there is nothing to go back to.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
#ifdef MIRL_TEST_BUILD
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif

  // The view keeps its own references to the context, manager and settings.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            setup.automation ? TRUE : FALSE, nullptr));
  install_navigation_policy(view);
  install_context_menu_filter(view, setup.automation);
#ifdef MIRL_TEST_BUILD
  if (setup.automation) hand_view_to_automation(context, view);
#endif
  return view;
}

}  // namespace mirl
