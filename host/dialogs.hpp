// The message dialog service behind window.alert and window.confirm.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "core/bridge.hpp"

namespace velmora {

// Registers "plugin:dialog|message". `parent` gives the window the dialog
// belongs to at the time it is shown (may be null).
void register_dialog_service(CommandRouter& router, std::function<GtkWindow*()> parent);

}  // namespace velmora
