#include "window.hpp"

#include <cerrno>
#include <new>
#include <string>

#include "core/config.hpp"
#include "core/crash_policy.hpp"
#include "core/embedded.hpp"
#include "core/window_state.hpp"
#include "crash_panel.hpp"
#include "engine_limits.hpp"
#include "page_policy.hpp"

namespace {

using namespace velmora;

GdkPixbuf* window_icon() {
  auto pixels = window_icon_rgba();
  g_autoptr(GBytes) bytes = g_bytes_new_static(pixels.data(), pixels.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize,
                                   kWindowIconSize * 4);
}

// Keyboard and wheel zoom are off: the page lays itself out for the window. Only the keys that
// zoom are taken; Ctrl+0 would reset a zoom that never changes, and the page's shortcuts use it.
gboolean block_zoom_keys(GtkWidget*, GdkEventKey* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_minus:
    case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract:
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean block_zoom_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) != 0;
}

// The window is named as the page names its document, after the screen it shows ("Dispatch —
// VELMORA"); the view's title is its top document's, and only the app's own document may give it.
void follow_view_title(GtkWindow* window, WebKitWebView* view) {
  const char* title = webkit_web_view_get_title(view);
  const bool usable = title != nullptr && *title != '\0' && is_own_page_uri(webkit_web_view_get_uri(view));
  gtk_window_set_title(window, usable ? title : std::string(kHostConfig.window.title).c_str());
}

// A hidden window (a start in the background) takes its title when it is shown: retitling it while
// hidden let the toolkit show it.
void on_title_changed(GtkWindow* window, GParamSpec*, WebKitWebView* view) {
  if (gtk_widget_get_visible(GTK_WIDGET(window))) follow_view_title(window, view);
}

void on_window_shown(VelmoraMainWindow* self) { follow_view_title(GTK_WINDOW(self), velmora_main_window_get_view(self)); }

// What the window remembers besides its widgets: built in init, ended in finalize.
struct WindowMemory {
  CrashPolicy crashes;
  std::string reload_route;  // the fragment the waiting reload loads, the newest asked for
  std::string last_address;  // where the page was when its web process ended, of its own origin
  WindowState state;         // as it will be saved when the window closes
  bool fullscreen = false;   // a fullscreen size is not the size to restore
};

}  // namespace

struct _VelmoraMainWindow {
  GtkApplicationWindow parent_instance;
  WebKitWebView* view;  // a reference of the window's own, given up in dispose
  GtkStack* content;    // the web view, or the message after repeated crashes; a child of the window
  guint reload_source;
  WindowMemory memory;
};

G_DEFINE_TYPE(VelmoraMainWindow, velmora_main_window, GTK_TYPE_APPLICATION_WINDOW)

static guint document_ended_signal = 0;

namespace {

void save_state(const WindowState& state) {
  const std::string path = window_state_file();
  g_autofree gchar* directory = g_path_get_dirname(path.c_str());
  const std::string text = format_window_state(state);
  g_autoptr(GError) error = nullptr;
  // Losing the size is no reason to keep the user from closing the window: say so and go on.
  if (g_mkdir_with_parents(directory, 0700) != 0 ||
      !g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
    g_message("could not keep the window's size in %s: %s", path.c_str(), error ? error->message : g_strerror(errno));
  }
}

gboolean on_reload(VelmoraMainWindow* self) {
  self->reload_source = 0;
  // A route asked for meanwhile wins; otherwise the user comes back where they were.
  const std::string address = self->memory.reload_route.empty() ? self->memory.last_address
                                                                 : page_document_uri() + self->memory.reload_route;
  webkit_web_view_load_uri(self->view, address.c_str());
  self->memory.reload_route.clear();
  return G_SOURCE_REMOVE;
}

void reload_after(VelmoraMainWindow* self, guint delay_ms) {
  g_clear_handle_id(&self->reload_source, g_source_remove);
  self->memory.reload_route.clear();
  self->reload_source = g_timeout_add(delay_ms, G_SOURCE_FUNC(on_reload), self);
}

// Shows the page again, forgetting earlier crashes, and loads the document at `fragment`.
void recover(VelmoraMainWindow* self, const std::string& fragment) {
  g_clear_handle_id(&self->reload_source, g_source_remove);
  self->memory.reload_route.clear();
  self->memory.crashes.forget();
  gtk_stack_set_visible_child_name(self->content, "page");
  webkit_web_view_load_uri(self->view, (page_document_uri() + fragment).c_str());
}

void on_try_again(VelmoraMainWindow* self) { recover(self, ""); }

void on_load_changed(VelmoraMainWindow* self, WebKitLoadEvent event) {
  // A new main document replaces the one before it.
  if (event == WEBKIT_LOAD_COMMITTED) g_signal_emit(self, document_ended_signal, 0);
}

void on_web_process_terminated(VelmoraMainWindow* self, WebKitWebProcessTerminationReason reason) {
  const char* address = webkit_web_view_get_uri(self->view);
  self->memory.last_address = is_own_page_uri(address) ? address : page_document_uri();
  g_signal_emit(self, document_ended_signal, 0);
  CrashPolicy::Decision next = self->memory.crashes.on_crash(CrashPolicy::Clock::now());
  if (!next.reload) {
    // A crash loop: stop, and say so in the window rather than spin.
    g_message("web process ended (reason %d), the third time within a minute; not reloading",
              static_cast<int>(reason));
    gtk_stack_set_visible_child_name(self->content, "crashed");
    return;
  }
  g_message("web process ended (reason %d); reloading the page in %lld ms", static_cast<int>(reason),
            static_cast<long long>(next.delay.count()));
  reload_after(self, static_cast<guint>(next.delay.count()));
}

void build(VelmoraMainWindow* self, WebKitWebContext* context, const CommandRouter& router,
           const PageScripts& scripts) {
  const WindowConfig& config = kHostConfig.window;
  GtkWindow* window = GTK_WINDOW(self);
  WindowState& state = self->memory.state;
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_role(window, std::string(config.label).c_str());
  // The size and maximised state of the last run; an unreadable file counts as none.
  if (std::optional<std::string> saved = read_window_state_file(window_state_file())) state = parse_window_state(*saved);
  gtk_window_set_default_size(window, state.width, state.height);
  if (state.maximized) gtk_window_maximize(window);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  g_autoptr(GdkPixbuf) icon = window_icon();
  gtk_window_set_icon(window, icon);

  g_autoptr(WebKitUserContentManager) content = page_content_new(scripts);
  // No compositing: the page is flat (lists, forms, a canvas map), and drawing it in software keeps
  // the GL stack's buffers and contexts out of the web process, its largest cost in memory.
  // Nothing on the page plays media or uses WebGL or WebAudio, so those stay off.
  g_autoptr(WebKitSettings) settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-media", FALSE,
      "enable-webgl", FALSE, "enable-webaudio", FALSE, nullptr);
  self->view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings", settings, nullptr)));
  open_bridge_channel(self->view, router, scripts.bridge_secret, config.label);

  limit_context_menu(self->view);
  apply_page_policy(self->view);
  // The window's own handlers take it as their data, so that they end with it (see dispose).
  g_signal_connect_swapped(self->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), self);
  g_signal_connect_swapped(self->view, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect_swapped(self->view, "notify::title", G_CALLBACK(on_title_changed), self);
  g_signal_connect(self, "show", G_CALLBACK(on_window_shown), nullptr);
  g_signal_connect(self->view, "key-press-event", G_CALLBACK(block_zoom_keys), nullptr);
  g_signal_connect(self->view, "scroll-event", G_CALLBACK(block_zoom_scroll), nullptr);

  self->content = GTK_STACK(gtk_stack_new());
  // The minimum is the content's: on Wayland the window's own size hints also count the
  // client-side title bar and shadow, which would let the page shrink below it.
  gtk_widget_set_size_request(GTK_WIDGET(self->content), config.min_width, config.min_height);
  gtk_stack_add_named(self->content, GTK_WIDGET(self->view), "page");
  gtk_stack_add_named(self->content, crash_panel_new(G_CALLBACK(on_try_again), self), "crashed");
  gtk_container_add(GTK_CONTAINER(self), GTK_WIDGET(self->content));
  webkit_web_view_load_uri(self->view, page_document_uri().c_str());
  // The window itself is shown by its owner: a start in the background never shows it.
  gtk_widget_show_all(GTK_WIDGET(self->content));
  gtk_stack_set_visible_child_name(self->content, "page");
}

}  // namespace

static void velmora_main_window_init(VelmoraMainWindow* self) { new (&self->memory) WindowMemory(); }

static void velmora_main_window_dispose(GObject* object) {
  VelmoraMainWindow* self = VELMORA_MAIN_WINDOW(object);
  if (self->view != nullptr) {
    // Once, as the window goes: keep its size, and let nothing the engine emits later reach it.
    save_state(self->memory.state);
    g_signal_handlers_disconnect_by_data(self->view, self);
  }
  g_clear_handle_id(&self->reload_source, g_source_remove);
  g_clear_object(&self->view);
  self->content = nullptr;
  G_OBJECT_CLASS(velmora_main_window_parent_class)->dispose(object);
}

static void velmora_main_window_finalize(GObject* object) {
  VELMORA_MAIN_WINDOW(object)->memory.~WindowMemory();
  G_OBJECT_CLASS(velmora_main_window_parent_class)->finalize(object);
}

static void velmora_main_window_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  GTK_WIDGET_CLASS(velmora_main_window_parent_class)->size_allocate(widget, allocation);
  VelmoraMainWindow* self = VELMORA_MAIN_WINDOW(widget);
  // The size to come back to is the one the user gave, not the maximised or fullscreen one.
  if (self->memory.state.maximized || self->memory.fullscreen) return;
  gtk_window_get_size(GTK_WINDOW(self), &self->memory.state.width, &self->memory.state.height);
}

static gboolean velmora_main_window_window_state_event(GtkWidget* widget, GdkEventWindowState* event) {
  VelmoraMainWindow* self = VELMORA_MAIN_WINDOW(widget);
  self->memory.state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->memory.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return GTK_WIDGET_CLASS(velmora_main_window_parent_class)->window_state_event(widget, event);
}

static void velmora_main_window_class_init(VelmoraMainWindowClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = velmora_main_window_dispose;
  G_OBJECT_CLASS(klass)->finalize = velmora_main_window_finalize;
  GTK_WIDGET_CLASS(klass)->size_allocate = velmora_main_window_size_allocate;
  GTK_WIDGET_CLASS(klass)->window_state_event = velmora_main_window_window_state_event;
  document_ended_signal = g_signal_new("document-ended", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                                       nullptr, nullptr, G_TYPE_NONE, 0);
}

VelmoraMainWindow* velmora_main_window_new(WebKitWebContext* context, const CommandRouter& router,
                                           const PageScripts& scripts) {
  auto* self = VELMORA_MAIN_WINDOW(g_object_new(VELMORA_TYPE_MAIN_WINDOW, nullptr));
  build(self, context, router, scripts);
  return self;
}

WebKitWebView* velmora_main_window_get_view(VelmoraMainWindow* self) { return self->view; }

void velmora_main_window_show_route(VelmoraMainWindow* self, const char* fragment) {
  if (g_strcmp0(gtk_stack_get_visible_child_name(self->content), "crashed") == 0) {
    recover(self, fragment);
  } else if (self->reload_source != 0) {
    self->memory.reload_route = fragment;
  } else {
    // Same document, another fragment: the engine moves within the page and its router follows.
    webkit_web_view_load_uri(self->view, (page_document_uri() + fragment).c_str());
  }
}

namespace velmora {

std::string page_document_uri() { return std::string(kPageOrigin) + "/index.html"; }

std::string window_state_file() {
  g_autofree gchar* path = g_build_filename(g_get_user_state_dir(), std::string(kHostConfig.identifier).c_str(),
                                            std::string(kWindowStateFile).c_str(), nullptr);
  return path;
}

}  // namespace velmora
