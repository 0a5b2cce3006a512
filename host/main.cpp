// VELMORA desktop host: one window whose web view shows the embedded page.
#include <gtk/gtk.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app_folders.hpp"
#include "application.hpp"
#include "core/background_settings.hpp"
#include "engine_renderer.hpp"
#include "refusal_message.hpp"
#include "startup_log.hpp"
#include "web_sandbox.hpp"

int main(int argc, char** argv) {
  // Never a silently unsandboxed web process: where the sandbox cannot be made, stop here. Nor
  // an engine that ends the program on folders it cannot use.
  std::optional<velmora::StartRefusal> refusal = velmora::prepare_web_sandbox();
  if (!refusal) refusal = velmora::prepare_app_folders();
  if (refusal) {
    velmora::report_refusal(*refusal);
    return velmora::kStartupFailure;
  }
  velmora::startup_mark("sandbox-checked");
  velmora::choose_engine_renderer();
  // The one argument is the autostart entry's --background; the toolkit sees only the program name.
  const bool background = argc == 2 && argv[1] == velmora::kBackgroundArgument;
  int toolkit_argc = 1;
  char* toolkit_args[] = {argv[0], nullptr};
  char** toolkit_argv = toolkit_args;
  g_autoptr(GError) error = nullptr;
  if (!gtk_init_with_args(&toolkit_argc, &toolkit_argv, nullptr, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "Failed to initialize gtk backend!: %s\n", error ? error->message : "no display");
    return velmora::kStartupFailure;
  }
  velmora::startup_mark("gtk-ready");

  g_autoptr(VelmoraApplication) application = velmora_application_new();
  // Registering on the session bus decides whether this is the first instance.
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    std::fprintf(stderr, "Failed to run the application: %s\n", error->message);
    return velmora::kStartupFailure;
  }
  return velmora_application_run(application, argv[0], background);
}
