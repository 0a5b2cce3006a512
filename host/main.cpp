// VELMORA desktop host: one window whose web view shows the embedded page.
#include <gtk/gtk.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app.hpp"
#include "color_scheme.hpp"
#include "web_sandbox.hpp"

namespace {

constexpr int kStartupFailure = 101;
constexpr int kWindowFailure = 1;

struct Run {
  velmora::HostApp* app;
  GMainLoop* loop;
  int status = 0;
};

gboolean create_window(gpointer data) {
  auto* run = static_cast<Run*>(data);
  std::string error;
  if (!run->app->create_main_window(error)) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    run->status = kWindowFailure;
    g_main_loop_quit(run->loop);
    return G_SOURCE_REMOVE;
  }
  // Closing the window ends the process; nothing asks, nothing is saved.
  g_signal_connect_swapped(run->app->main_window()->window(), "destroy", G_CALLBACK(g_main_loop_quit), run->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int, char** argv) {
  // Never a silently unsandboxed web process: where the sandbox cannot be made, stop here.
  if (std::optional<std::string> refusal = velmora::prepare_web_sandbox()) {
    std::fprintf(stderr, "%s\n", refusal->c_str());
    return kStartupFailure;
  }
  // The host takes no arguments: the toolkit sees only the program name.
  int toolkit_argc = 1;
  char* toolkit_args[] = {argv[0], nullptr};
  char** toolkit_argv = toolkit_args;
  GError* error = nullptr;
  if (!gtk_init_with_args(&toolkit_argc, &toolkit_argv, nullptr, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "Failed to initialize gtk backend!: %s\n", error ? error->message : "no display");
    if (error) g_error_free(error);
    return kStartupFailure;
  }

  velmora::HostApp app;
  Run run{&app, g_main_loop_new(nullptr, FALSE)};
  velmora::follow_desktop_color_scheme();
  g_idle_add(create_window, &run);
  g_main_loop_run(run.loop);
  g_main_loop_unref(run.loop);
  return run.status;
}
