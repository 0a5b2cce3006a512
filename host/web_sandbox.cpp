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
// The kernel keeps 15 characters of the web process's name.
constexpr const char* kWebProcessName = "WebKitWebProces";
// Files by which the engine believes itself inside Flatpak or a container.
constexpr const char* kFlatpakMarker = "/.flatpak-info";
constexpr const char* kContainerMarkers[] = {"/run/.containerenv", "/.dockerenv"};

// Variables by which the engine runs its web process without the sandbox:
// the documented override, the one older engines read as "0" for off, and the
// Snap marker (all three must be set), which snap-packaged terminals and editors
// pass on to every program they start.
constexpr const char* kEngineSwitches[] = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "WEBKIT_FORCE_SANDBOX", "SNAP",
                                           "SNAP_NAME", "SNAP_REVISION"};

std::string first_line(const char* text) {
  std::string line = text ? text : "";
  line = line.substr(0, line.find('\n'));
  return line.empty() ? "bubblewrap failed without a message" : line;
}

// Why bubblewrap fails with these arguments, or nothing when it runs.
std::optional<std::string> bubblewrap_fails(std::vector<const gchar*> arguments) {
  arguments.insert(arguments.begin(), kBubblewrap);
  arguments.push_back("true");
  arguments.push_back(nullptr);
  g_autofree gchar* error_output = nullptr;
  g_autoptr(GError) error = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(arguments.data()), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                    nullptr, nullptr, &error_output, &status, &error)) {
    return std::string(error->message);
  }
  if (!g_spawn_check_wait_status(status, nullptr)) return first_line(error_output);
  return std::nullopt;
}

std::optional<std::string> container_marker() {
  for (const char* marker : kContainerMarkers) {
    if (g_file_test(marker, G_FILE_TEST_EXISTS)) return std::string(marker);
  }
  return std::nullopt;
}

// A web process found outside the sandbox, with the Flatpak marker as the reason when there is one.
// A container's marker is no reason here: in a container the engine keeps its sandbox where its
// probe passes, and the start-up check has run that probe already.
StartRefusal unconfined(const std::string& found) {
  if (g_file_test(kFlatpakMarker, G_FILE_TEST_EXISTS)) return {StartObstacle::kFlatpakMarker, kFlatpakMarker};
  return {StartObstacle::kWebProcessOutside, found};
}

}  // namespace

bool web_sandbox_wanted() { return VELMORA_WEB_SANDBOX_ENABLED != 0; }

std::optional<StartRefusal> prepare_web_sandbox() {
  if (!web_sandbox_wanted()) return std::nullopt;
  for (const char* name : kEngineSwitches) g_unsetenv(name);
  for (const char* program : {kBubblewrap, kDBusProxy}) {
    if (!g_file_test(program, G_FILE_TEST_IS_EXECUTABLE)) {
      return StartRefusal{StartObstacle::kBubblewrapMissing, std::string(program) + " is not there"};
    }
  }
  // Word for word the probe the engine runs in a container before it gives up on the
  // sandbox; run as a user, it needs the user namespace that machines most often refuse.
  std::optional<std::string> failure =
      bubblewrap_fails({"--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--unshare-all"});
  if (!failure) return std::nullopt;
  // The reason, for advice that can help: what the engine itself looks for first, then the kernel.
  if (g_file_test(kFlatpakMarker, G_FILE_TEST_EXISTS)) {
    return StartRefusal{StartObstacle::kFlatpakMarker, std::string(kFlatpakMarker) + "; bubblewrap: " + *failure};
  }
  if (geteuid() != 0 && bubblewrap_fails({"--unshare-user", "--ro-bind", "/", "/"})) {
    return StartRefusal{StartObstacle::kNoUserNamespaces, *failure};
  }
  if (std::optional<std::string> marker = container_marker()) {
    return StartRefusal{StartObstacle::kContainerMarker, *marker + "; bubblewrap: " + *failure};
  }
  return StartRefusal{StartObstacle::kBubblewrapFails, *failure};
}

void apply_web_sandbox(WebKitWebContext* context) {
  if (!web_sandbox_wanted()) return;
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

std::optional<StartRefusal> confirm_web_process_sandboxed() {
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
        return unconfined(std::string("it runs in this process's ") + kind + " namespace");
      }
    }
    if (readable) ++confined;
  }
  if (confined == 0) return unconfined("no web process of this process was found to confirm it");
  return std::nullopt;
}

void watch_web_sandbox(WebKitWebView* view, std::function<void(const StartRefusal&)> refused) {
  if (!web_sandbox_wanted()) return;
  using Refused = std::function<void(const StartRefusal&)>;
  // A load starts only once its web process is running, a new one after each crash.
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_STARTED) return;
        if (std::optional<StartRefusal> refusal = confirm_web_process_sandboxed()) {
          (*static_cast<Refused*>(data))(*refusal);
        }
      }),
      new Refused(std::move(refused)), +[](gpointer data, GClosure*) { delete static_cast<Refused*>(data); },
      G_CONNECT_DEFAULT);
}

}  // namespace velmora
