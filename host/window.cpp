#include "window.hpp"

#include <cerrno>
#include <string>

#include "bridge_channel.hpp"
#include "core/config.hpp"
#include "crash_panel.hpp"
#include "desktop_language.hpp"
#include "core/embedded.hpp"
#include "engine_limits.hpp"
#include "scheme.hpp"
#include "web_sandbox.hpp"

namespace velmora {
namespace {

gchar* app_directory(const char* base) {
  return g_build_filename(base, std::string(kHostConfig.identifier).c_str(), nullptr);
}

WebKitWebContext* create_web_context(const EmbeddedBundle& bundle, const ContentSecurityPolicy& policy) {
  // Persistent, not ephemeral: local storage (theme, tokens outside the host) survives restarts.
  g_autofree gchar* data_dir = app_directory(g_get_user_data_dir());
  g_autofree gchar* cache_dir = app_directory(g_get_user_cache_dir());
  g_autoptr(WebKitWebsiteDataManager) data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  apply_web_sandbox(context);
  apply_desktop_languages(context);
  refuse_downloads(context);
  // One document that never navigates away: no page cache or large memory cache needed.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_bundle_scheme(context, bundle, policy);
  return context;
}

GdkPixbuf* window_icon() {
  auto pixels = window_icon_rgba();
  g_autoptr(GBytes) bytes = g_bytes_new_static(pixels.data(), pixels.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize,
                                   kWindowIconSize * 4);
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

}  // namespace

std::string MainWindow::document_uri() { return std::string(kPageOrigin) + "/index.html"; }

MainWindow::MainWindow(const CommandRouter& router, const PageScripts& scripts, const EmbeddedBundle& bundle,
                       const ContentSecurityPolicy& policy)
{
  const WindowConfig& config = kHostConfig.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_role(window_, std::string(config.label).c_str());
  // The size and maximised state of the last run; an unreadable file counts as none.
  if (std::optional<std::string> saved = read_window_state_file(state_file())) state_ = parse_window_state(*saved);
  gtk_window_set_default_size(window_, state_.width, state_.height);
  if (state_.maximized) gtk_window_maximize(window_);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  g_autoptr(GdkPixbuf) icon = window_icon();
  gtk_window_set_icon(window_, icon);

  g_autoptr(WebKitWebContext) context = create_web_context(bundle, policy);
  g_autoptr(WebKitUserContentManager) content = page_content_new(scripts);

  // No compositing: the page is flat (lists, forms, a canvas map), and drawing it in software keeps
  // the GL stack's buffers and contexts out of the web process, its largest cost in memory.
  // Nothing on the page plays media or uses WebGL or WebAudio, so those stay off.
  g_autoptr(WebKitSettings) settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-media", FALSE,
      "enable-webgl", FALSE, "enable-webaudio", FALSE, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, nullptr));
  open_bridge_channel(view_, router, scripts.bridge_secret, config.label);

  limit_context_menu(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(block_zoom_keys), nullptr);
  g_signal_connect(view_, "scroll-event", G_CALLBACK(block_zoom_scroll), nullptr);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "size-allocate", G_CALLBACK(on_size_allocate), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);

  content_ = GTK_STACK(gtk_stack_new());
  // The minimum is the content's: on Wayland the window's own size hints also count the
  // client-side title bar and shadow, which would let the page shrink below it.
  gtk_widget_set_size_request(GTK_WIDGET(content_), config.min_width, config.min_height);
  gtk_stack_add_named(content_, GTK_WIDGET(view_), "page");
  gtk_stack_add_named(content_, crash_panel_new(on_try_again, this), "crashed");
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(content_));
  webkit_web_view_load_uri(view_, document_uri().c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_stack_set_visible_child_name(content_, "page");
  gtk_window_present(window_);
}

void MainWindow::show_route(const char* fragment) {
  if (g_strcmp0(gtk_stack_get_visible_child_name(content_), "crashed") == 0) {
    recover(fragment);
  } else if (reload_source_ != 0) {
    reload_route_ = fragment;
  } else {
    // Same document, another fragment: the engine moves within the page and its router follows.
    webkit_web_view_load_uri(view_, (document_uri() + fragment).c_str());
  }
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
  // Nothing the toolkit or the engine emits later may reach this object through a stale pointer.
  auto* self = static_cast<MainWindow*>(data);
  self->save_state();
  g_signal_handlers_disconnect_by_data(self->view_, self);
  g_signal_handlers_disconnect_by_data(self->window_, self);
  g_clear_handle_id(&self->reload_source_, g_source_remove);
  self->window_ = nullptr;
  self->content_ = nullptr;
  self->view_ = nullptr;
}

std::string MainWindow::state_file() {
  g_autofree gchar* path = g_build_filename(g_get_user_state_dir(), std::string(kHostConfig.identifier).c_str(),
                                            std::string(kWindowStateFile).c_str(), nullptr);
  return path;
}

void MainWindow::save_state() const {
  const std::string path = state_file();
  g_autofree gchar* directory = g_path_get_dirname(path.c_str());
  const std::string text = format_window_state(state_);
  g_autoptr(GError) error = nullptr;
  // Losing the size is no reason to keep the user from closing the window: say so and go on.
  if (g_mkdir_with_parents(directory, 0700) != 0 ||
      !g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
    g_message("could not keep the window's size in %s: %s", path.c_str(), error ? error->message : g_strerror(errno));
  }
}

void MainWindow::on_size_allocate(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // The size to come back to is the one the user gave, not the maximised or fullscreen one.
  if (self->state_.maximized || self->fullscreen_) return;
  gtk_window_get_size(self->window_, &self->state_.width, &self->state_.height);
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  self->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  CrashPolicy::Decision next = self->crashes_.on_crash(CrashPolicy::Clock::now());
  if (!next.reload) {
    // A crash loop: stop, and say so in the window rather than spin.
    g_message("web process ended (reason %d), the third time within a minute; not reloading",
              static_cast<int>(reason));
    gtk_stack_set_visible_child_name(self->content_, "crashed");
    return;
  }
  g_message("web process ended (reason %d); reloading the page in %lld ms", static_cast<int>(reason),
            static_cast<long long>(next.delay.count()));
  self->reload_after(static_cast<guint>(next.delay.count()));
}

void MainWindow::reload_after(guint delay_ms) {
  g_clear_handle_id(&reload_source_, g_source_remove);
  reload_route_.clear();
  reload_source_ = g_timeout_add(delay_ms, on_reload, this);
}

gboolean MainWindow::on_reload(gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  self->reload_source_ = 0;
  webkit_web_view_load_uri(self->view_, (document_uri() + self->reload_route_).c_str());
  self->reload_route_.clear();
  return G_SOURCE_REMOVE;
}

void MainWindow::recover(const std::string& fragment) {
  g_clear_handle_id(&reload_source_, g_source_remove);
  reload_route_.clear();
  crashes_.forget();
  gtk_stack_set_visible_child_name(content_, "page");
  webkit_web_view_load_uri(view_, (document_uri() + fragment).c_str());
}

void MainWindow::on_try_again(GtkButton*, gpointer data) { static_cast<MainWindow*>(data)->recover(""); }

gboolean MainWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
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

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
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

}  // namespace velmora
