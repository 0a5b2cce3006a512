// Reads, from outside, the dialog that a process shows, as a screen reader gets it over AT-SPI:
//   atspi_dialog_reader PID
// prints {"role": ..., "name": ..., "buttons": [...]} for the first alert or dialog window of that
// process and exits 0, or exits 1 when none shows within 20 s.
#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiAccessible, g_object_unref)

namespace {

void collect_buttons(AtspiAccessible* node, std::vector<std::string>& names, int depth = 0) {
  if (node == nullptr || depth > 12) return;
  if (atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON) {
    g_autofree gchar* name = atspi_accessible_get_name(node, nullptr);
    names.emplace_back(name ? name : "");
  }
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    g_autoptr(AtspiAccessible) child = atspi_accessible_get_child_at_index(node, i, nullptr);
    collect_buttons(child, names, depth + 1);
  }
}

// The first alert or dialog among the windows of the application of process `pid`, as JSON.
std::optional<nlohmann::json> dialog_of(guint pid) {
  g_autoptr(AtspiAccessible) desktop = atspi_get_desktop(0);
  const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < apps; ++i) {
    g_autoptr(AtspiAccessible) app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr || atspi_accessible_get_process_id(app, nullptr) != pid) continue;
    const gint windows = atspi_accessible_get_child_count(app, nullptr);
    for (gint j = 0; j < windows; ++j) {
      g_autoptr(AtspiAccessible) window = atspi_accessible_get_child_at_index(app, j, nullptr);
      if (window == nullptr) continue;
      const AtspiRole role = atspi_accessible_get_role(window, nullptr);
      if (role != ATSPI_ROLE_ALERT && role != ATSPI_ROLE_DIALOG) continue;
      std::vector<std::string> buttons;
      collect_buttons(window, buttons);
      if (buttons.empty()) continue;  // still being built
      g_autofree gchar* role_name = atspi_accessible_get_role_name(window, nullptr);
      g_autofree gchar* name = atspi_accessible_get_name(window, nullptr);
      return nlohmann::json{{"role", role_name ? role_name : ""}, {"name", name ? name : ""}, {"buttons", buttons}};
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || atspi_init() != 0) return 2;
  const guint pid = static_cast<guint>(std::strtoul(argv[1], nullptr, 10));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<nlohmann::json> dialog = dialog_of(pid)) {
      std::printf("%s\n", dialog->dump().c_str());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return 1;
}
