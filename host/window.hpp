// The window `main`: one toplevel filled by the web view that shows the page,
// which keeps its size between runs and brings the page back after a crash of
// its web process (or shows the crash panel). The web context, the navigation
// and permission rules and the commands are the process's, not the window's. Like every toplevel it belongs to the toolkit until it is
// destroyed (closed by the user, or by gtk_widget_destroy).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge_channel.hpp"

G_BEGIN_DECLS

#define VELMORA_TYPE_MAIN_WINDOW (velmora_main_window_get_type())
G_DECLARE_FINAL_TYPE(VelmoraMainWindow, velmora_main_window, VELMORA, MAIN_WINDOW, GtkApplicationWindow)

G_END_DECLS

// Signal "document-ended" (no arguments): the page's document is gone, replaced by a new main
// document or ended with its web process; what it asked for and has not had answered never will be.

// Builds the window and its web view on the process's `context` (web_context.hpp), opens the
// bridge's channel to `router` and starts loading the document; the window is not shown yet.
VelmoraMainWindow* velmora_main_window_new(WebKitWebContext* context, const velmora::CommandRouter& router,
                                           const velmora::PageScripts& scripts);

// The web view; null once the window is being destroyed.
WebKitWebView* velmora_main_window_get_view(VelmoraMainWindow* self);

// Moves the page to `fragment` (its router's route, "#/..."), without reloading it when it is loaded.
// After a crash it is where the page comes back: the message after repeated crashes gives way to
// it at once, and a reload still waiting for its delay loads it.
void velmora_main_window_show_route(VelmoraMainWindow* self, const char* fragment);

namespace velmora {

// The URL of the document the view opens.
std::string page_document_uri();

// Where the window's size and maximised state are kept between runs.
std::string window_state_file();

}  // namespace velmora
