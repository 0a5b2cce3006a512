// The process's lifecycle on GtkApplication: one instance per session under the
// application id. The first launch builds the host at `startup` and shows the
// window `main` at `activate`; a later launch only asks the running one, over
// D-Bus, to present its window, and ends with status 0. Closing the window ends
// the process. Exported actions: `quit` (Ctrl+Q) and `report` (the launcher's
// "Report an emergency", which opens the report form). HostApp is what the
// first instance builds: services, command table and the window `main`, in the
// start-up order the process follows; the tests build it without the lifecycle.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  bool create_main_window(std::string& error);
  bool create_main_window(std::string& error, const EmbeddedBundle& bundle);

  // Null until it is created and once it has been destroyed.
  VelmoraMainWindow* main_window() const { return window_; }
  CommandRouter& router() { return router_; }
  const ContentSecurityPolicy& policy() const { return policy_; }

 private:
  CommandRouter router_;
  PageScripts scripts_;
  ContentSecurityPolicy policy_;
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

  // Runs the application to its end and returns the process's exit status.
  int run(char* program_name);

  GApplication* application() const { return G_APPLICATION(application_); }
  // The host of the first instance; null before `startup`.
  HostApp* host() const { return host_.get(); }

  // The page's route that the `report` action opens.
  static constexpr const char* kReportRoute = "#/report";

 private:
  GtkApplication* application_;
  std::unique_ptr<HostApp> host_;
  int status_ = 0;

  // Presents the window, creating it the first time; `route` (a fragment) or the page as it is.
  void present(const char* route);
  // Ends the process because its web process runs outside the sandbox, once the user has read why.
  void refuse_unsandboxed(const StartRefusal& refusal);

  static void on_startup(Application* self);
  static void on_activate(Application* self);
  static void on_shutdown(Application* self);
  static void on_quit(Application* self);
  static void on_report(Application* self);
};

}  // namespace velmora
