// The executable as a whole: start-up failure without a display, and the exit
// status when the user closes the window.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "core/process_tree.hpp"

namespace velmora::testing {
namespace {

struct Finished {
  int status = -1;
  std::string error_output;
};

// This process's environment with `changes` made: "NAME=value" sets, a bare "NAME" removes.
gchar** environment_with(const std::vector<std::string>& changes) {
  gchar** env = g_get_environ();
  for (const std::string& change : changes) {
    auto eq = change.find('=');
    env = eq == std::string::npos ? g_environ_unsetenv(env, change.c_str())
                                  : g_environ_setenv(env, change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), TRUE);
  }
  return env;
}

// Runs the executable to its end, optionally inside `wrapper` (a command that takes the program to run last).
Finished run_to_end(const std::vector<std::string>& environment_changes, int timeout_s,
                    const std::vector<std::string>& wrapper = {}) {
  gchar** env = environment_with(environment_changes);
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  std::vector<std::string> command{"timeout", std::to_string(timeout_s)};
  command.insert(command.end(), wrapper.begin(), wrapper.end());
  command.push_back(VELMORA_EXECUTABLE);
  std::vector<gchar*> timed_argv;
  for (std::string& word : command) timed_argv.push_back(word.data());
  timed_argv.push_back(nullptr);
  EXPECT_TRUE(g_spawn_sync(nullptr, timed_argv.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err,
                           &status, &error));
  g_strfreev(env);
  Finished finished{WIFEXITED(status) ? WEXITSTATUS(status) : -1, err ? err : ""};
  g_free(err);
  if (error) g_error_free(error);
  return finished;
}

// One line on standard error that names what the host found, with advice for it (and only for it), and 101.
void expect_one_line_refusal(const Finished& finished, const std::vector<std::string>& named,
                             const std::vector<std::string>& not_named = {}) {
  EXPECT_EQ(finished.status, 101);
  EXPECT_EQ(std::count(finished.error_output.begin(), finished.error_output.end(), '\n'), 1) << finished.error_output;
  EXPECT_EQ(finished.error_output.rfind("VELMORA cannot start: ", 0), 0u) << finished.error_output;
  for (const std::string& text : named) {
    EXPECT_NE(finished.error_output.find(text), std::string::npos) << "no \"" << text << "\" in " << finished.error_output;
  }
  for (const std::string& text : not_named) {
    EXPECT_EQ(finished.error_output.find(text), std::string::npos) << "\"" << text << "\" in " << finished.error_output;
  }
}

// Without a display the refusal is the line alone: nothing waits for a window that cannot be shown.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY"};

std::string new_empty_file();

TEST(HostProcess, WithoutADisplayReportsTheToolkitFailureAndExits101) {
  Finished finished = run_to_end({"DISPLAY", "WAYLAND_DISPLAY"}, 30);
  EXPECT_EQ(finished.status, 101);
  EXPECT_NE(finished.error_output.find("Failed to initialize gtk backend!"), std::string::npos) << finished.error_output;
}

TEST(HostProcess, WhereTheWebSandboxCannotBeCreatedItFailsClosedWithOneLine) {
  // A user whose kernel refuses new user namespaces: bubblewrap inside cannot build the sandbox.
  // (The wrapper itself can, so the premise is checked first.)
  const std::vector<std::string> no_namespaces{"bwrap", "--unshare-user", "--uid", "1000", "--gid", "1000",
                                               "--disable-userns", "--dev-bind", "/", "/", "--"};
  gchar* probe_argv[] = {const_cast<gchar*>("bwrap"), const_cast<gchar*>("--unshare-user"),
                         const_cast<gchar*>("--disable-userns"), const_cast<gchar*>("--dev-bind"),
                         const_cast<gchar*>("/"), const_cast<gchar*>("/"), const_cast<gchar*>("true"), nullptr};
  gint probe_status = -1;
  ASSERT_TRUE(g_spawn_sync(nullptr, probe_argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                           &probe_status, nullptr));
  ASSERT_EQ(probe_status, 0) << "this machine cannot make the test's own namespace";

  Finished finished = run_to_end(kNoDisplay, 30, no_namespaces);
  expect_one_line_refusal(finished, {"the web content sandbox cannot be created: this system allows no user namespaces",
                                     "sysctl kernel.unprivileged_userns_clone=1", "VELMORA_WEB_SANDBOX=off"});
}

TEST(HostProcess, WithoutBubblewrapItSaysToInstallIt) {
  const std::string empty = new_empty_file();
  ASSERT_FALSE(empty.empty());
  const std::vector<std::string> no_bubblewrap{"bwrap", "--dev-bind", "/", "/", "--ro-bind", empty, "/usr/bin/bwrap", "--"};
  gchar* probe_argv[] = {const_cast<gchar*>("bwrap"), const_cast<gchar*>("--dev-bind"), const_cast<gchar*>("/"),
                         const_cast<gchar*>("/"), const_cast<gchar*>("--ro-bind"), const_cast<gchar*>(empty.c_str()),
                         const_cast<gchar*>("/usr/bin/bwrap"), const_cast<gchar*>("test"), const_cast<gchar*>("-x"),
                         const_cast<gchar*>("/usr/bin/bwrap"), nullptr};
  gint probe_status = 0;
  ASSERT_TRUE(g_spawn_sync(nullptr, probe_argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                           &probe_status, nullptr));
  ASSERT_NE(probe_status, 0) << "bubblewrap is still there inside the test's namespace";

  Finished finished = run_to_end(kNoDisplay, 30, no_bubblewrap);
  g_unlink(empty.c_str());
  expect_one_line_refusal(finished,
                          {"the web content sandbox cannot be created: bubblewrap is missing", "/usr/bin/bwrap",
                           "Install the bubblewrap and xdg-dbus-proxy packages."},
                          {"sysctl"});
}

TEST(HostProcess, AnUnusableDataOrCacheFolderIsNamedInOneLineWith101) {
  // [the variable that points at a regular file, what the line says]
  const std::vector<std::pair<std::string, std::string>> cases{
      {"XDG_DATA_HOME", "its data folder cannot be used"},
      {"XDG_CACHE_HOME", "its cache folder cannot be used"},
  };
  for (const auto& [variable, reason] : cases) {
    SCOPED_TRACE(variable);
    const std::string file = new_empty_file();
    ASSERT_FALSE(file.empty());
    std::vector<std::string> changes = kNoDisplay;
    changes.push_back(variable + "=" + file);
    Finished finished = run_to_end(changes, 30);
    g_unlink(file.c_str());
    expect_one_line_refusal(finished, {reason, file + "/com.velmora.desktop", variable}, {"sandbox"});
  }
}

// Where the host's web process ran: the host ended on its own (its status and
// standard error), or a web process of it came up and these are the namespaces
// it shares with the host.
struct WebProcessOutcome {
  bool ended = false;
  Finished finished;
  bool web_process_seen = false;
  std::vector<std::string> shared;
  // The web process's environment, as it started.
  std::vector<std::string> environment;
  // Whether a window with the title asked for was shown and closed.
  bool closed_refusal = false;

  // Why the host did not end: the namespace its web process shares with it, if one was seen.
  std::string still_running() const {
    return web_process_seen && !shared.empty() ? "the web process runs in the host's " + shared[0] + " namespace"
                                               : std::string("the host runs on");
  }
};

// The exit status of `pid` once it ends within `timeout_ms`, or nothing.
std::optional<int> exit_within(GPid pid, int timeout_ms) {
  int status = 0;
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// The environment `pid` started with, "NAME=value" each.
std::vector<std::string> environment_of(pid_t pid) {
  std::vector<std::string> variables;
  gchar* text = nullptr;
  gsize length = 0;
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return variables;
  for (gsize start = 0; start < length;) {
    const std::string variable(text + start);
    variables.push_back(variable);
    start += variable.size() + 1;
  }
  g_free(text);
  return variables;
}

// The title of the message that shows a refusal, in English.
constexpr const char* kRefusalTitle = "VELMORA cannot start";

Display* open_display();
Window find_window_named(Display* display, Window parent, const char* name);
void request_close(Display* display, Window window);

// Starts the executable (inside `wrapper`, if given) and watches where its web process runs. A
// window titled `close_title`, once shown, is closed as the user would close it (X11 only).
WebProcessOutcome watch_web_process(const std::vector<std::string>& environment_changes,
                                    const std::vector<std::string>& wrapper = {},
                                    const char* close_title = nullptr) {
  WebProcessOutcome outcome;
  gchar** env = environment_with(environment_changes);
  std::vector<std::string> command = wrapper;
  command.push_back(VELMORA_EXECUTABLE);
  std::vector<gchar*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  gchar* error_path = nullptr;
  const int error_fd = g_file_open_tmp("velmora-stderr-XXXXXX", &error_path, nullptr);
  GPid pid = 0;
  const bool started = g_spawn_async_with_fds(nullptr, argv.data(), env,
                                              static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
                                              nullptr, nullptr, &pid, -1, -1, error_fd, nullptr);
  g_strfreev(env);
  close(error_fd);
  EXPECT_TRUE(started);
  pid_t host = wrapper.empty() ? pid : 0;
  std::vector<const char*> kinds{"mnt", "net"};
  if (geteuid() != 0) kinds.push_back("user");
  int shared_since = -1;
  Display* display = close_title != nullptr ? open_display() : nullptr;
  for (int waited = 0; started && waited < 30000 && !outcome.ended; waited += 100) {
    if (std::optional<int> status = exit_within(pid, 0)) {
      outcome.ended = true;
      outcome.finished.status = *status;
      break;
    }
    if (Window shown = display != nullptr ? find_window_named(display, DefaultRootWindow(display), close_title) : 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // as long as a glance at it
      request_close(display, shown);
      outcome.closed_refusal = true;
      shared_since = waited;  // the host now ends on its own
    }
    if (host == 0) {
      std::vector<pid_t> hosts = descendants_named(pid, "velmora-desktop");
      if (!hosts.empty()) host = hosts[0];
    }
    for (pid_t web : host != 0 ? descendants_named(host, "WebKitWebProces") : std::vector<pid_t>{}) {
      std::vector<std::string> shared;
      bool readable = true;
      for (const char* kind : kinds) {
        const std::string theirs = namespace_of(web, kind);
        readable = readable && !theirs.empty();
        if (theirs == namespace_of(host, kind)) shared.push_back(kind);
      }
      if (readable) {
        outcome.web_process_seen = true;
        outcome.shared = shared;
        outcome.environment = environment_of(web);
      }
    }
    // Confined: that is the answer. Shared: the host may yet end on its own, as it should.
    if (outcome.web_process_seen && outcome.shared.empty()) break;
    if (outcome.web_process_seen && shared_since < 0) shared_since = waited;
    if (shared_since >= 0 && waited - shared_since > 5000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (display != nullptr) XCloseDisplay(display);
  if (started && !outcome.ended) {
    if (std::optional<int> status = exit_within(pid, 3000)) {
      outcome.ended = true;
      outcome.finished.status = *status;
    } else {
      if (host != 0) kill(host, SIGTERM);
      kill(pid, SIGTERM);
      exit_within(pid, 10000);
    }
  }
  gchar* text = nullptr;
  if (error_path != nullptr && g_file_get_contents(error_path, &text, nullptr, nullptr)) outcome.finished.error_output = text;
  g_free(text);
  if (error_path != nullptr) g_unlink(error_path);
  g_free(error_path);
  return outcome;
}

// The exit status of `command` run inside `wrapper`.
int status_inside(const std::vector<std::string>& wrapper, const std::vector<std::string>& command) {
  std::vector<std::string> words = wrapper;
  words.insert(words.end(), command.begin(), command.end());
  std::vector<gchar*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  gint status = -1;
  g_spawn_sync(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
               nullptr, nullptr, nullptr, nullptr, &status, nullptr);
  return status;
}

// The engine's own probe, and a lighter one that needs no /proc or /dev of its own.
const std::vector<std::string> kEngineProbe{"/usr/bin/bwrap", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev",
                                            "--unshare-all", "true"};
const std::vector<std::string> kLighterProbe{"/usr/bin/bwrap", "--ro-bind", "/", "/", "--unshare-pid", "--unshare-ipc",
                                             "--unshare-uts", "--unshare-net", "--", "/bin/true"};

// A mount namespace of the test's own whose root holds everything of the machine's,
// and the file `source` at `path` besides: the machine's own root stays as it is.
std::vector<std::string> root_with_file(const std::string& source, const std::string& path) {
  std::vector<std::string> wrapper{"bwrap"};
  GDir* root = g_dir_open("/", 0, nullptr);
  for (const gchar* name = root ? g_dir_read_name(root) : nullptr; name != nullptr; name = g_dir_read_name(root)) {
    const std::string entry = std::string("/") + name;
    g_autofree gchar* target = g_file_read_link(entry.c_str(), nullptr);
    if (target != nullptr) {
      wrapper.insert(wrapper.end(), {"--symlink", target, entry});
    } else {
      wrapper.insert(wrapper.end(), {"--dev-bind", entry, entry});
    }
  }
  if (root != nullptr) g_dir_close(root);
  wrapper.insert(wrapper.end(), {"--ro-bind", source, path, "--"});
  return wrapper;
}

std::string new_empty_file() {
  g_autofree gchar* path = nullptr;
  const int fd = g_file_open_tmp("velmora-marker-XXXXXX", &path, nullptr);
  if (fd >= 0) close(fd);
  return path != nullptr ? path : "";
}

TEST(HostProcess, SnapsVariablesDoNotTakeTheWebProcessOutOfItsSandbox) {
  // What a snap-packaged terminal or editor passes to every program it starts.
  WebProcessOutcome outcome =
      watch_web_process({"SNAP=/snap/code/187", "SNAP_NAME=code", "SNAP_REVISION=187"});
  ASSERT_FALSE(outcome.ended) << "status " << outcome.finished.status << ": " << outcome.finished.error_output;
  ASSERT_TRUE(outcome.web_process_seen) << "no web process came up";
  EXPECT_TRUE(outcome.shared.empty()) << "the web process shares the host's " << outcome.shared[0] << " namespace";
}

TEST(HostProcess, TheWebProcessDrawsThroughSharedMemoryUnlessTheUserChoseTheRenderer) {
  // [the launch's change to the environment, what the web process must see]
  const std::vector<std::pair<std::string, std::string>> cases{
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_DMABUF_RENDERER=1"},
      {"WEBKIT_DISABLE_DMABUF_RENDERER=0", "WEBKIT_DISABLE_DMABUF_RENDERER=0"},
  };
  for (const auto& [change, expected] : cases) {
    WebProcessOutcome outcome = watch_web_process({change});
    ASSERT_FALSE(outcome.ended) << change << ": status " << outcome.finished.status << ": " << outcome.finished.error_output;
    ASSERT_TRUE(outcome.web_process_seen) << change << ": no web process came up";
    const std::vector<std::string>& seen = outcome.environment;
    EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << change << ": the web process has no " << expected;
  }
}

TEST(HostProcess, WhereTheEnginesOwnProbeFailsInAContainerItEndsWithOneLine) {
  // A container (marked by /run/.containerenv, in a mount namespace of the test's own, so the
  // machine's /run stays as it is) whose /dev lacks /dev/full: the engine's probe, which builds a
  // /dev of its own, fails there and the engine turns its sandbox off, while a probe without /dev passes.
  const std::string marker = new_empty_file();
  ASSERT_FALSE(marker.empty());
  const std::vector<std::string> container{"bwrap", "--dev-bind", "/", "/", "--tmpfs", "/dev",
                                           "--dev-bind", "/dev/null", "/dev/null", "--dev-bind", "/dev/zero", "/dev/zero",
                                           "--dev-bind", "/dev/random", "/dev/random", "--dev-bind", "/dev/urandom",
                                           "/dev/urandom", "--dev-bind", "/dev/shm", "/dev/shm", "--tmpfs", "/run",
                                           "--ro-bind", marker, "/run/.containerenv", "--"};
  ASSERT_EQ(status_inside(container, {"test", "-e", "/run/.containerenv"}), 0) << "no container marker inside";
  ASSERT_NE(status_inside(container, kEngineProbe), 0) << "the engine's probe passes here";
  ASSERT_EQ(status_inside(container, kLighterProbe), 0) << "bubblewrap does not work at all here";

  WebProcessOutcome outcome = watch_web_process(kNoDisplay, container);
  g_unlink(marker.c_str());
  ASSERT_TRUE(outcome.ended) << outcome.still_running();
  expect_one_line_refusal(outcome.finished, {"a container marker was found", "/run/.containerenv"}, {"sysctl"});
}

TEST(HostProcess, WhereTheEngineLeavesItsSandboxOnItsOwnTheHostSeesItAndEndsWithOneLine) {
  // Inside a Flatpak (marked by /.flatpak-info) the engine hands its web process to flatpak-spawn,
  // and where that cannot run it starts the process as a plain child, while bubblewrap itself works:
  // no probe before the start can tell, only a look at the web process once it runs.
  const std::string marker = new_empty_file();
  ASSERT_FALSE(marker.empty());
  const std::vector<std::string> flatpak = root_with_file(marker, "/.flatpak-info");
  ASSERT_EQ(status_inside(flatpak, {"test", "-e", "/.flatpak-info"}), 0) << "no Flatpak marker inside";
  ASSERT_NE(status_inside(flatpak, {"sh", "-c", "command -v flatpak-spawn"}), 0) << "flatpak-spawn is installed";
  ASSERT_EQ(status_inside(flatpak, kEngineProbe), 0) << "bubblewrap does not work here";

  // With a display, the refusal is also shown as a message; the test closes it as the user would.
  WebProcessOutcome outcome = watch_web_process({}, flatpak, kRefusalTitle);
  g_unlink(marker.c_str());
  ASSERT_TRUE(outcome.ended) << outcome.still_running();
  EXPECT_TRUE(outcome.closed_refusal) << "no message \"" << kRefusalTitle << "\" was shown";
  expect_one_line_refusal(outcome.finished, {"a Flatpak marker was found", "/.flatpak-info"}, {"sysctl"});
}

TEST(HostProcess, AProcessWhoseStatCannotBeReadDuringTheSandboxCheckCountsAsGone) {
  // The read of /proc/1/stat fails as it does for a process reaped between the open and the read;
  // the host's check of its web process walks every process's stat, that one included.
  g_autofree gchar* log = nullptr;
  const int log_fd = g_file_open_tmp("velmora-failed-reads-XXXXXX", &log, nullptr);
  ASSERT_GE(log_fd, 0);
  close(log_fd);
  WebProcessOutcome outcome =
      watch_web_process({std::string("LD_PRELOAD=") + VELMORA_FAILING_STAT_SHIM, "VELMORA_FAILING_STAT=/proc/1/stat",
                         std::string("VELMORA_FAILING_STAT_LOG=") + log,
                         // The shim is not built with the sanitizers: it may come before their runtime.
                         "ASAN_OPTIONS=verify_asan_link_order=0"});
  g_autofree gchar* failed_reads = nullptr;
  g_file_get_contents(log, &failed_reads, nullptr, nullptr);
  g_unlink(log);
  EXPECT_FALSE(outcome.ended) << "status " << outcome.finished.status << ": " << outcome.finished.error_output;
  EXPECT_TRUE(outcome.web_process_seen) << "no web process came up";
  EXPECT_TRUE(outcome.shared.empty());
  EXPECT_NE(failed_reads != nullptr ? std::string(failed_reads) : "", "") << "the host never met the failing read";
}

// The display, with windows that vanish while the tree is walked (a tooltip, a launch's passing
// window) answered as absent: Xlib's own handler would end the test process on the first one, and
// leave the launched host running to hold up the test run.
Display* open_display() {
  XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  return XOpenDisplay(nullptr);
}

// Every mapped window under `parent` with this title.
void windows_named(Display* display, Window parent, const char* name, std::vector<Window>& found) {
  char* window_name = nullptr;
  if (XFetchName(display, parent, &window_name) && window_name) {
    XWindowAttributes attributes{};
    bool match = std::string(window_name) == name && XGetWindowAttributes(display, parent, &attributes) &&
                 attributes.map_state == IsViewable;
    XFree(window_name);
    if (match) found.push_back(parent);
  }
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) windows_named(display, children[i], name, found);
    if (children) XFree(children);
  }
}

Window find_window_named(Display* display, Window parent, const char* name) {
  std::vector<Window> found;
  windows_named(display, parent, name, found);
  return found.empty() ? 0 : found[0];
}

// What a window manager does when the user presses the close button.
void request_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// The executable started in the background, with its window found on the display.
struct Launched {
  GPid pid = 0;
  Window window = 0;
};

Launched launch(Display* display) {
  Launched launched;
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  GError* error = nullptr;
  EXPECT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &launched.pid, &error));
  if (error) g_error_free(error);
  for (int i = 0; i < 200 && !launched.window; ++i) {
    launched.window = find_window_named(display, DefaultRootWindow(display), "VELMORA");
    if (!launched.window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return launched;
}

// The exit status once the process ends within `timeout_ms`, or -1.
int wait_for_exit(GPid pid, int timeout_ms) {
  int status = -1;
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

TEST(HostProcess, ClosingTheWindowEndsTheProcessWithStatusZero) {
  Display* display = open_display();
  ASSERT_NE(display, nullptr);
  Launched app = launch(display);
  ASSERT_NE(app.window, 0u) << "the window did not appear";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  request_close(display, app.window);
  XCloseDisplay(display);
  EXPECT_EQ(wait_for_exit(app.pid, 10000), 0) << "the process did not end with 0 after its window was closed";
}

// True once `name` has an owner on the session bus, within `timeout_ms`.
bool wait_for_bus_name(GDBusConnection* bus, const char* name, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus", "NameHasOwner",
                                                            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                            G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply != nullptr) g_variant_get(reply, "(b)", &owned);
    if (owned) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Display-neutral (X11 or Wayland): the instances seen on the session bus, the window left to the app.
TEST(HostProcess, ASecondLaunchEndsWithZeroAndTheFirstRunsOnUntilItsQuitAction) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  GPid first = 0, second = 0;
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &first, nullptr));
  ASSERT_TRUE(wait_for_bus_name(bus, "com.velmora.desktop", 10000)) << "the first instance did not register";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &second, nullptr));
  EXPECT_EQ(wait_for_exit(second, 5000), 0) << "the second launch did not end with 0 within 5 s";
  int status = 0;
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance ended";

  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "com.velmora.desktop", "/com/velmora/desktop", "org.freedesktop.Application", "ActivateAction",
      g_variant_new("(sava{sv})", "quit", nullptr, nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  EXPECT_NE(reply, nullptr);
  EXPECT_EQ(wait_for_exit(first, 10000), 0) << "quit did not end the first instance with 0";
}

// The toplevel (a child of the root) that holds `window`.
Window toplevel_of(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  while (window != 0 && XQueryTree(display, window, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return window;
}

// Whether `window` has the keyboard focus and sits above `other` in the stacking order.
bool in_front(Display* display, Window window, Window other) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == 0 || focus == PointerRoot || toplevel_of(display, focus) != window) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
  int mine = -1, theirs = -1;  // bottom first
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == window) mine = static_cast<int>(i);
    if (children[i] == other) theirs = static_cast<int>(i);
  }
  if (children) XFree(children);
  return mine > theirs && theirs >= 0;
}

TEST(HostProcess, ASecondLaunchPresentsTheRunningWindowAndEndsWithZero) {
  Display* display = open_display();
  ASSERT_NE(display, nullptr);
  Launched first = launch(display);
  ASSERT_NE(first.window, 0u) << "the window did not appear";
  const Window app = toplevel_of(display, first.window);

  // Another window comes forward and takes the keyboard, as when the user works elsewhere.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Window elsewhere = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
  XMapRaised(display, elsewhere);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XSetInputFocus(display, elsewhere, RevertToParent, CurrentTime);
  XSync(display, False);
  ASSERT_TRUE(in_front(display, elsewhere, app)) << "the test's own window did not come forward";

  GPid second = 0;
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &second, nullptr));
  EXPECT_EQ(wait_for_exit(second, 5000), 0) << "the second launch did not end with 0 within 5 s";
  bool forward = false;
  for (int i = 0; i < 40 && !forward; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    forward = in_front(display, app, elsewhere);
  }
  EXPECT_TRUE(forward) << "the running window was not brought forward";
  std::vector<Window> windows;
  windows_named(display, DefaultRootWindow(display), "VELMORA", windows);
  EXPECT_EQ(windows.size(), 1u);
  int status = 0;
  EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the first instance ended";

  XDestroyWindow(display, elsewhere);
  request_close(display, first.window);
  XCloseDisplay(display);
  EXPECT_EQ(wait_for_exit(first.pid, 10000), 0);
}

}  // namespace
}  // namespace velmora::testing
