// The message dialog service behind window.alert and window.confirm.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "core/bridge.hpp"

namespace velmora {

// Registers "plugin:dialog|message". `parent` gives the window the dialog
// belongs to at the time it is shown (may be null). The answer is the call
// that ends the page's current document (a new main document, or its web
// process ended): its dialogs close and answer "Cancel".
std::function<void()> register_dialog_service(CommandRouter& router, std::function<GtkWindow*()> parent);

}  // namespace velmora
