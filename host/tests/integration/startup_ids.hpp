// The startup ids (activation tokens) the host gives its windows through GTK, recorded on the way:
// a compositor that takes them (xdg-activation) cannot run here, so the test checks what reaches GTK.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

std::vector<std::pair<GtkWindow*, std::string>>& startup_ids_given();

}  // namespace velmora::testing
