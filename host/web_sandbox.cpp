#include "web_sandbox.hpp"

#include <glib.h>
#include <unistd.h>

#include <vector>

#include "core/process_tree.hpp"

namespace velmora {
namespace {

// The engine runs these by their fixed paths, not through PATH.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";
constexpr const char* kAdvice =
    "Allow unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1 and user.max_user_namespaces > 0), "
    "or build VELMORA with VELMORA_WEB_SANDBOX=off.";
// The kernel keeps 15 characters of the web process's name.
constexpr const char* kWebProcessName = "WebKitWebProces";

// Variables by which the engine runs its web process without the sandbox:
// the documented override, the one older engines read as "0" for off, and the
// Snap marker (all three must be set), which snap-packaged terminals and editors
// pass on to every program they start.
constexpr const char* kEngineSwitches[] = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "WEBKIT_FORCE_SANDBOX", "SNAP",
                                           "SNAP_NAME", "SNAP_REVISION"};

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
  for (const char* name : kEngineSwitches) g_unsetenv(name);
  for (const char* program : {kBubblewrap, kDBusProxy}) {
    if (!g_file_test(program, G_FILE_TEST_IS_EXECUTABLE)) {
      return refusal(std::string(program) + " is missing; install the bubblewrap and xdg-dbus-proxy packages");
    }
  }
  // Word for word the probe the engine runs in a container before it gives up on the
  // sandbox; run as a user, it needs the user namespace that machines most often refuse.
  const gchar* argv[] = {kBubblewrap, "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--unshare-all",
                         "true", nullptr};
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

std::optional<std::string> confirm_web_process_sandboxed() {
  const pid_t self = getpid();
  // Root needs no user namespace for the others; a user cannot have them without one.
  std::vector<const char*> kinds{"mnt", "net"};
  if (geteuid() != 0) kinds.push_back("user");
  int confined = 0;
  for (pid_t pid : descendants_named(self, kWebProcessName)) {
    bool readable = true;
    for (const char* kind : kinds) {
      const std::string theirs = namespace_of(pid, kind);
      // One that has just ended has no namespaces left to read.
      readable = readable && !theirs.empty();
      if (readable && theirs == namespace_of(self, kind)) {
        return refusal(std::string("the engine started its web process outside it, in this process's ") + kind +
                       " namespace");
      }
    }
    if (readable) ++confined;
  }
  if (confined == 0) return refusal("no web process of this process was found to confirm it");
  return std::nullopt;
}

void watch_web_sandbox(WebKitWebView* view, std::function<void(const std::string&)> refused) {
  if (!web_sandbox_wanted()) return;
  using Refused = std::function<void(const std::string&)>;
  // A load starts only once its web process is running, a new one after each crash.
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_STARTED) return;
        if (std::optional<std::string> line = confirm_web_process_sandboxed()) (*static_cast<Refused*>(data))(*line);
      }),
      new Refused(std::move(refused)), +[](gpointer data, GClosure*) { delete static_cast<Refused*>(data); },
      G_CONNECT_DEFAULT);
}

}  // namespace velmora
