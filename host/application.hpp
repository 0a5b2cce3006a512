// The process's application, VelmoraApplication, a GtkApplication: one instance
// per session under the application id. The first launch builds the process's
// parts at `startup` (the web context, the services, the command router and the
// page scripts, which live as long as the process, whether the window is shown,
// hidden or not made yet) and shows the window `main` at `activate` (or loads it
// hidden, started with --background); a later launch only asks the running one,
// over D-Bus, to present its window, and ends with status 0. Closing the window
// ends the process, unless alerts are to be kept or reports wait in the outbox:
// then the window is only hidden and the page runs on without its screens.
// Exported actions: `quit` (Ctrl+Q, the launcher's and the background notice's
// "Quit"; it asks first while reports wait) and `report` (the launcher's "Report
// an emergency", which opens the report form).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "background.hpp"
#include "bridge_channel.hpp"
#include "core/bundle.hpp"
#include "window.hpp"

G_BEGIN_DECLS

#define VELMORA_TYPE_APPLICATION (velmora_application_get_type())
G_DECLARE_FINAL_TYPE(VelmoraApplication, velmora_application, VELMORA, APPLICATION, GtkApplication)

G_END_DECLS

// The application under the host's id. Nothing of the host is built before `startup`, so a
// second launch, which only asks the first, builds nothing.
VelmoraApplication* velmora_application_new();

// Runs the application to its end and returns the process's exit status. In the background, the
// window is loaded hidden and a running instance is left as it is.
int velmora_application_run(VelmoraApplication* self, char* program_name, bool background = false);

// Builds the process's parts on `bundle` as `startup` does on the embedded page: for tests that
// drive the window without the lifecycle (the application not registered).
void velmora_application_build(VelmoraApplication* self, const velmora::EmbeddedBundle& bundle);

// Creates the window `main` on the process's web context and starts loading the document; it is
// presented unless `shown` is false. False with a description in `error` when it cannot be made.
bool velmora_application_open_window(VelmoraApplication* self, std::string& error, bool shown = true);

// The window `main`: null until it is made and once it has been destroyed.
VelmoraMainWindow* velmora_application_get_window(VelmoraApplication* self);

// The process's parts: null before `startup` (or a test's build) and after `shutdown`.
const velmora::CommandRouter* velmora_application_get_router(VelmoraApplication* self);
velmora::Background* velmora_application_get_background(VelmoraApplication* self);
WebKitWebContext* velmora_application_get_web_context(VelmoraApplication* self);
const velmora::PageScripts* velmora_application_get_page_scripts(VelmoraApplication* self);

namespace velmora {

// The exit status of a start that cannot go on: no display, no sandbox for the web process, no usable folders.
inline constexpr int kStartupFailure = 101;

// The page's route that the `report` action opens.
inline constexpr const char* kReportRoute = "#/report";

}  // namespace velmora
