// A refused start as the user sees it. Started from the desktop's launcher, the
// host's standard error goes where nobody reads it: where a display can be had,
// the reason is also shown in a message in the desktop's language.
#pragma once

#include <gtk/gtk.h>

#include "core/start_refusal.hpp"

namespace velmora {

// The message, not yet shown, with one button that closes it. The toolkit must be running.
GtkWidget* refusal_message_new(const StartRefusal& refusal);

// Before the application runs: prints the refusal's line on standard error and,
// when a display can be opened, shows the message until the user closes it.
// Without a display, the line alone, at once.
void report_refusal(const StartRefusal& refusal);

}  // namespace velmora
