#include "web_sandbox.hpp"

#include <glib.h>

namespace velmora {
namespace {

// The engine runs these by their fixed paths, not through PATH.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";
constexpr const char* kAdvice =
    "Allow unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1 and user.max_user_namespaces > 0), "
    "or build VELMORA with VELMORA_WEB_SANDBOX=off.";

std::string refusal(const std::string& reason) {
  return "VELMORA cannot start: the web content sandbox cannot be created (" + reason + "). " + kAdvice;
}

std::string first_line(const char* text) {
  std::string line = text ? text : "";
  line = line.substr(0, line.find('\n'));
  return line.empty() ? "bubblewrap failed without a message" : line;
}

}  // namespace

bool web_sandbox_wanted() { return VELMORA_WEB_SANDBOX_ENABLED != 0; }

std::optional<std::string> prepare_web_sandbox() {
  if (!web_sandbox_wanted()) return std::nullopt;
  g_unsetenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  for (const char* program : {kBubblewrap, kDBusProxy}) {
    if (!g_file_test(program, G_FILE_TEST_IS_EXECUTABLE)) {
      return refusal(std::string(program) + " is missing; install the bubblewrap and xdg-dbus-proxy packages");
    }
  }
  // The namespaces the engine unshares for its web process; run as a user, bubblewrap
  // needs a user namespace for them, which is what machines most often refuse.
  const gchar* argv[] = {kBubblewrap,   "--ro-bind",     "/",           "/",  "--unshare-pid", "--unshare-ipc",
                         "--unshare-uts", "--unshare-net", "--die-with-parent", "--", "/bin/true", nullptr};
  g_autofree gchar* error_output = nullptr;
  g_autoptr(GError) error = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                    nullptr, &error_output, &status, &error)) {
    return refusal(error->message);
  }
  if (!g_spawn_check_wait_status(status, nullptr)) return refusal(first_line(error_output));
  return std::nullopt;
}

void apply_web_sandbox(WebKitWebContext* context) {
  if (!web_sandbox_wanted()) return;
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

}  // namespace velmora
