#include "app/navigation.h"

#include <cstring>

#include "base/origin.h"

namespace mirl {
namespace {

// The page saves files through blob: addresses of its own origin.
bool is_own_blob(const char* uri) { return uri && is_own_blob_address(uri); }

bool navigation_allowed(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) return false;
  if (is_application_address(uri) || is_own_blob(uri)) return true;
  // The engine's own empty documents load about:blank without a user gesture;
  // a link the author clicks to it is still refused.
  return std::strcmp(uri, "about:blank") == 0 && !webkit_navigation_action_is_user_gesture(action);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      if (navigation_allowed(webkit_navigation_policy_decision_get_navigation_action(navigation)))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // A saved file must become a download, not a page: the engine would
      // otherwise show a blob it can display in place of the application.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response) ||
          is_own_blob(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)))) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The second gate for new windows: should a request get past the policy
// decision, answering no view still opens nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

void turn_off_link_preconnect(WebKitSettings* settings) {
  // A refused target=_blank link still pre-connects to its host unless this
  // feature is off: the page must open no connection its policy forbids.
  g_autoptr(WebKitFeatureList) features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "LinkPreconnect") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
}

}  // namespace mirl
