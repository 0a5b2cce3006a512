// The window `main`: one toplevel filled by the web view that shows the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "bridge_channel.hpp"
#include "core/bundle.hpp"
#include "core/crash_policy.hpp"
#include "core/window_state.hpp"

namespace velmora {

class MainWindow {
 public:
  // Builds the window and its web view, opens the bridge's channel to `router`
  // and starts loading the document.
  MainWindow(const CommandRouter& router, const PageScripts& scripts, const EmbeddedBundle& bundle,
             const ContentSecurityPolicy& policy);
  // Destroys the window if the user has not closed it already.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Both null once the window has been destroyed.
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Moves the page to `fragment` (its router's route, "#/..."), without reloading it when it is loaded.
  // After a crash it is where the page comes back: the message after repeated crashes gives way to
  // it at once, and a reload still waiting for its delay loads it.
  void show_route(const char* fragment);

  // The URL of the document the view opens.
  static std::string document_uri();

  // Where the window's size and maximised state are kept between runs.
  static std::string state_file();

 private:
  GtkWindow* window_ = nullptr;
  GtkStack* content_ = nullptr;  // the web view, or the message after repeated crashes
  WebKitWebView* view_ = nullptr;
  CrashPolicy crashes_;
  guint reload_source_ = 0;
  std::string reload_route_;    // the fragment the waiting reload loads, the newest asked for
  WindowState state_;           // as it will be saved when the window closes
  bool fullscreen_ = false;     // a fullscreen size is not the size to restore

  void save_state() const;
  static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

  void reload_after(guint delay_ms);
  // Shows the page again, forgetting earlier crashes, and loads the document at `fragment`.
  void recover(const std::string& fragment);
  static gboolean on_reload(gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_try_again(GtkButton*, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
};

}  // namespace velmora
