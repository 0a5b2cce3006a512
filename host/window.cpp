#include "window.hpp"

#include <cstring>
#include <string>

#include "config.hpp"
#include "embedded.hpp"
#include "scheme.hpp"

namespace velmora {
namespace {

constexpr const char* kMessageChannel = "velmora";

std::string app_directory(const char* base) {
  gchar* path = g_build_filename(base, std::string(kHostConfig.identifier).c_str(), nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

WebKitWebContext* create_web_context(const EmbeddedBundle& bundle, const ContentSecurityPolicy& policy) {
  // Persistent, not ephemeral: local storage (theme, tokens outside the host) survives restarts.
  const std::string data_dir = app_directory(g_get_user_data_dir());
  const std::string cache_dir = app_directory(g_get_user_cache_dir());
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One document that never navigates away: no page cache or large memory cache needed.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_bundle_scheme(context, bundle, policy);
  return context;
}

GdkPixbuf* window_icon() {
  auto pixels = window_icon_rgba();
  GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize,
                                              kWindowIconSize * 4);
  g_bytes_unref(bytes);
  return icon;
}

// Keyboard and wheel zoom are off: the page lays itself out for the window.
gboolean block_zoom_keys(GtkWidget*, GdkEventKey* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_minus: case GDK_KEY_0:
    case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0:
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean block_zoom_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) != 0;
}

void open_in_browser(const char* uri) {
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
      g_message("could not open %s in the browser: %s", static_cast<char*>(data), error->message);
      g_error_free(error);
    }
    g_free(data);
  }, g_strdup(uri));
}

bool is_browser_uri(const char* uri) {
  return g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "mailto:");
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // A crashed page must not leave an empty window: load the document again.
  g_message("web process ended (reason %d); reloading the page", static_cast<int>(reason));
  webkit_web_view_load_uri(view, MainWindow::document_uri().c_str());
}

}  // namespace

bool is_own_page_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string origin(kPageOrigin);
  return std::strncmp(uri, origin.c_str(), origin.size()) == 0 &&
         (uri[origin.size()] == '\0' || uri[origin.size()] == '/');
}

std::string MainWindow::document_uri() { return std::string(kPageOrigin) + "/index.html"; }

MainWindow::MainWindow(const CommandRouter& router, const PageScripts& scripts, const EmbeddedBundle& bundle,
                       const ContentSecurityPolicy& policy)
    : router_(router) {
  const WindowConfig& config = kHostConfig.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_role(window_, std::string(config.label).c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  GdkPixbuf* icon = window_icon();
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);

  WebKitWebContext* context = create_web_context(bundle, policy);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const std::string& source : scripts.sources) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(on_invoke), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel, nullptr);

  // No compositing: the page is flat (lists, forms, a canvas map), and drawing it in software keeps
  // the GL stack's buffers and contexts out of the web process, its largest cost in memory.
  // Nothing on the page plays media or uses WebGL or WebAudio, so those stay off.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-media", FALSE,
      "enable-webgl", FALSE, "enable-webaudio", FALSE, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(block_zoom_keys), nullptr);
  g_signal_connect(view_, "scroll-event", G_CALLBACK(block_zoom_scroll), nullptr);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, document_uri().c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

gboolean MainWindow::on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  JSCContext* js = jsc_value_get_context(value);
  // Only the app's own document may reach the host; anything else is refused and logged.
  const char* current = webkit_web_view_get_uri(self->view_);
  if (!is_own_page_uri(current) || !jsc_value_is_string(value)) {
    g_message("refused an invoke call from %s", current ? current : "(no document)");
    JSCValue* answer = jsc_value_new_string(js, encode_reply(CommandOutcome::failure("invoke refused")).c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
  }
  gchar* message = jsc_value_to_string(value);
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  self->router_.handle_message(message, [reply, js](CommandOutcome outcome) {
    std::string text = encode_reply(std::move(outcome));
    JSCValue* answer = jsc_value_new_string(js, text.c_str());
    wipe(text);
    wipe(outcome.value);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  // The message may have carried a secret: clear it before freeing.
  std::memset(message, 0, std::strlen(message));
  g_free(message);
  return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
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

}  // namespace velmora
