// The plain message the window shows instead of the page when its web process
// keeps crashing, with a button that tries again.
#pragma once

#include <gtk/gtk.h>

namespace velmora {

inline constexpr const char* kCrashTitle = "The page stopped working";
inline constexpr const char* kCrashText =
    "It stopped three times within a minute, so VELMORA did not start it again on its own.";
inline constexpr const char* kTryAgain = "Try again";

// A new panel; `on_try_again` is called with `data` when the button is pressed.
GtkWidget* crash_panel_new(void (*on_try_again)(GtkButton*, gpointer), gpointer data);

}  // namespace velmora
