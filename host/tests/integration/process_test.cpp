// The executable as a whole: start-up failure without a display, and the exit
// status when the user closes the window.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <glib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include <thread>

namespace velmora::testing {
namespace {

struct Finished {
  int status = -1;
  std::string error_output;
};

// Runs the executable to its end, optionally inside `wrapper` (a command that takes the program to run last).
Finished run_to_end(const std::vector<std::string>& environment_changes, int timeout_s,
                    const std::vector<std::string>& wrapper = {}) {
  gchar** env = g_get_environ();
  for (const std::string& change : environment_changes) {
    auto eq = change.find('=');
    env = eq == std::string::npos ? g_environ_unsetenv(env, change.c_str())
                                  : g_environ_setenv(env, change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), TRUE);
  }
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

  Finished finished = run_to_end({}, 30, no_namespaces);
  EXPECT_NE(finished.status, 0);
  EXPECT_EQ(finished.status, 101);
  EXPECT_EQ(std::count(finished.error_output.begin(), finished.error_output.end(), '\n'), 1) << finished.error_output;
  EXPECT_EQ(finished.error_output.rfind("VELMORA cannot start: the web content sandbox cannot be created (", 0), 0u)
      << finished.error_output;
  EXPECT_NE(finished.error_output.find("VELMORA_WEB_SANDBOX=off"), std::string::npos) << finished.error_output;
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
  Display* display = XOpenDisplay(nullptr);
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

TEST(HostProcess, ASecondLaunchPresentsTheRunningWindowAndEndsWithZero) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Launched first = launch(display);
  ASSERT_NE(first.window, 0u) << "the window did not appear";

  GPid second = 0;
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &second, nullptr));
  EXPECT_EQ(wait_for_exit(second, 5000), 0) << "the second launch did not end with 0 within 5 s";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<Window> windows;
  windows_named(display, DefaultRootWindow(display), "VELMORA", windows);
  EXPECT_EQ(windows.size(), 1u);
  int status = 0;
  EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the first instance ended";

  request_close(display, first.window);
  XCloseDisplay(display);
  EXPECT_EQ(wait_for_exit(first.pid, 10000), 0);
}

}  // namespace
}  // namespace velmora::testing
