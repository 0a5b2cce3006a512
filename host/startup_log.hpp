// Start-up marks for the benchmark's timeline. When VELMORA_STARTUP_LOG names a file, each mark
// appends "<CLOCK_MONOTONIC ns> <name>" to it, on the clock the benchmark and the paint probe
// read; otherwise a mark costs one test. The program's start ("main") is marked before `main`
// runs, once the shared libraries are loaded.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velmora {

void startup_mark(const char* name, const char* detail = nullptr);

// Marks the window's first mapping and, once the document has loaded, the page's own
// performance marks: once it has loaded and again two seconds later, then "page-marks-done".
void watch_startup(GtkWindow* window, WebKitWebView* view);

}  // namespace velmora
