// The process's lifecycle on GtkApplication: one instance per session under the
// application id. The first launch builds the host at `startup` and shows the
// window `main` at `activate` (or loads it hidden, started with --background);
// a later launch only asks the running one, over D-Bus, to present its window,
// and ends with status 0. Closing the window ends the process, unless alerts are
// to be kept or reports wait in the outbox: then the window is only hidden and
// the page runs on without its screens. Exported actions: `quit` (Ctrl+Q, the
// launcher's and the background notice's "Quit"; it asks first while reports
// wait) and `report` (the launcher's "Report an emergency", which opens the
// report form). HostApp is what the first instance builds: services, command
// table and the window `main`, in the start-up order the process follows; the
// tests build it without the lifecycle.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "background.hpp"
#include "background_notice.hpp"
#include "core/bridge.hpp"
#include "core/start_refusal.hpp"
#include "window.hpp"

namespace velmora {

// The exit status of a start that cannot go on: no display, no sandbox for the web process, no usable folders.
inline constexpr int kStartupFailure = 101;

class HostApp {
 public:
  // Registers the services and commands and builds the host context. The
  // toolkit must be initialised first.
  HostApp();
  // Destroys the window `main` if it is still open.
  ~HostApp();
  HostApp(const HostApp&) = delete;
  HostApp& operator=(const HostApp&) = delete;

  // Creates the window `main` and starts loading the document of `bundle`
  // (the embedded page unless a test gives another). Returns false with a
  // description in `error` when it cannot be created.
  // The window is presented unless `shown` is false (a start in the background).
  bool create_main_window(std::string& error, bool shown = true);
  bool create_main_window(std::string& error, const EmbeddedBundle& bundle, bool shown = true);

  // Whether the page runs without its window: the window exists and is hidden.
  bool in_background() const;
  // Tells the page that it runs without its window, or with it again.
  void tell_page(bool background);

  // Null until it is created and once it has been destroyed.
  VelmoraMainWindow* main_window() const { return window_; }
  CommandRouter& router() { return router_; }
  const ContentSecurityPolicy& policy() const { return policy_; }
  Background& background() { return background_; }
  // Called after the page's outbox changed.
  void on_outbox_changed(std::function<void()> callback) { outbox_changed_ = std::move(callback); }

 private:
  CommandRouter router_;
  PageScripts scripts_;
  ContentSecurityPolicy policy_;
  std::function<void()> outbox_changed_;
  Background background_;
  VelmoraMainWindow* window_ = nullptr;  // the toolkit's, as every toplevel
  std::vector<std::function<void()>> document_ended_;  // the services' ends of the page's document

  static void on_window_destroyed(HostApp* self);
  static void on_document_ended(HostApp* self);
};

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the application to its end and returns the process's exit status. In the
  // background, the window is loaded hidden and a running instance is left as it is.
  int run(char* program_name, bool background = false);

  GApplication* application() const { return G_APPLICATION(application_); }
  // The host of the first instance; null before `startup`.
  HostApp* host() const { return host_.get(); }

  // The page's route that the `report` action opens.
  static constexpr const char* kReportRoute = "#/report";

 private:
  GtkApplication* application_;
  std::unique_ptr<HostApp> host_;
  std::unique_ptr<BackgroundNotice> notice_;
  GtkWidget* quit_question_ = nullptr;  // the dialog that asks before quitting, while open
  int status_ = 0;
  bool start_hidden_ = false;
  bool notice_told_ = false;      // the notice that the app runs on was shown once
  bool leave_when_sent_ = false;  // closed with reports waiting: the process ends once they are sent

  // Presents the window, creating it the first time; `route` (a fragment) or the page as it is.
  void present(const char* route);
  // Creates the window `main`; false once the process is on its way out.
  bool create_window();
  // The window's close button: hides the window instead while the process has work to do.
  bool hide_instead_of_closing();
  void outbox_changed();
  // Ends the process: the window goes (its size is kept) and the loop ends.
  void quit_now();
  void ask_before_quitting();
  // Ends the process because its web process runs outside the sandbox, once the user has read why.
  void refuse_unsandboxed(const StartRefusal& refusal);

  static void on_startup(Application* self);
  static void on_activate(Application* self);
  static void on_shutdown(Application* self);
  static void on_quit(Application* self);
  static void on_report(Application* self);
  static gboolean on_delete(Application* self);
  static void on_shown(Application* self);
  static void on_hidden(Application* self);
  static void on_quit_answer(Application* self, gint response);
};

}  // namespace velmora
