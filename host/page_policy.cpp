#include "page_policy.hpp"

#include "core/config.hpp"

namespace velmora {
namespace {

void open_in_browser(const char* uri) {
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer data) {
    g_autofree gchar* opened = static_cast<gchar*>(data);
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
      g_message("could not open %s in the browser: %s", opened, error->message);
    }
  }, g_strdup(uri));
}

bool is_browser_uri(const char* uri) {
  return g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "mailto:");
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // The report form's "Use my location" is the one thing the page may ask the engine for, and
  // only as the app's own document; the engine then asks the desktop's location service.
  const char* document = webkit_web_view_get_uri(view);
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request) && is_own_page_uri(document)) {
    webkit_permission_request_allow(request);
  } else {
    g_message("denied a %s permission request from %s", G_OBJECT_TYPE_NAME(request), document ? document : "(none)");
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show, the engine would save to disk instead: never.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    g_message("refused a response the view cannot show: %s",
              webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page_uri(uri)) return FALSE;
  // The view never leaves the app: a place the user chose (a click on a link)
  // opens in the browser; anything else, a frame's load or a script's redirect, is only blocked.
  webkit_policy_decision_ignore(decision);
  if (uri != nullptr && is_browser_uri(uri) && webkit_navigation_action_is_user_gesture(action)) {
    open_in_browser(uri);
  } else {
    g_message("blocked navigation to %s", uri ? uri : "(none)");
  }
  return TRUE;
}

}  // namespace

void apply_page_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace velmora
