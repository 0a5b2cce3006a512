#include "startup_ids.hpp"

#include <dlfcn.h>

namespace velmora::testing {

std::vector<std::pair<GtkWindow*, std::string>>& startup_ids_given() {
  static std::vector<std::pair<GtkWindow*, std::string>> given;
  return given;
}

}  // namespace velmora::testing

// Takes the place of GTK's function in the test executable, records the call and hands it on.
void gtk_window_set_startup_id(GtkWindow* window, const gchar* startup_id) {
  velmora::testing::startup_ids_given().emplace_back(window, startup_id != nullptr ? startup_id : "");
  using SetStartupId = void (*)(GtkWindow*, const gchar*);
  static const auto gtk_own = reinterpret_cast<SetStartupId>(dlsym(RTLD_NEXT, "gtk_window_set_startup_id"));
  gtk_own(window, startup_id);
}
