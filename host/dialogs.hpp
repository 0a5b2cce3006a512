// The message dialog service behind window.alert and window.confirm.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "core/bridge.hpp"

namespace velmora {

// The handler of "plugin:dialog|message", and the end of the page's current document (a new main
// document, or its web process ended): its dialogs close and answer "Cancel".
struct DialogService {
  CommandHandler message;
  std::function<void()> end_document;
};

// Starts the service. `parent` gives the window the dialog belongs to at the time it is shown
// (may be null).
DialogService dialog_service(std::function<GtkWindow*()> parent);

}  // namespace velmora
