// The plain message the window shows instead of the page when its web process
// keeps crashing, with a button that tries again.
#pragma once

#include <gtk/gtk.h>

namespace velmora {

// A new panel; `on_try_again` is called with `instance` as its one argument when the button is pressed.
GtkWidget* crash_panel_new(GCallback on_try_again, gpointer instance);

}  // namespace velmora
