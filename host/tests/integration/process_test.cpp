// The executable as a whole: start-up failure without a display, and the exit
// status when the user closes the window.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>
#include <glib.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

namespace velmora::testing {
namespace {

struct Finished {
  int status = -1;
  std::string error_output;
};

Finished run_to_end(const std::vector<std::string>& environment_changes, int timeout_s) {
  gchar** env = g_get_environ();
  for (const std::string& change : environment_changes) {
    auto eq = change.find('=');
    env = eq == std::string::npos ? g_environ_unsetenv(env, change.c_str())
                                  : g_environ_setenv(env, change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), TRUE);
  }
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  std::string timeout = std::to_string(timeout_s);
  gchar* timed_argv[] = {const_cast<gchar*>("timeout"), const_cast<gchar*>(timeout.c_str()), argv[0], nullptr};
  EXPECT_TRUE(g_spawn_sync(nullptr, timed_argv, env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err, &status, &error));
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

Window find_window_named(Display* display, Window parent, const char* name) {
  char* window_name = nullptr;
  if (XFetchName(display, parent, &window_name) && window_name) {
    bool match = std::string(window_name) == name;
    XFree(window_name);
    if (match) return parent;
  }
  Window root, up, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = find_window_named(display, children[i], name);
    if (children) XFree(children);
  }
  return found;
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

TEST(HostProcess, ClosingTheWindowEndsTheProcessWithStatusZero) {
  GPid pid = 0;
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = 0;
  for (int i = 0; i < 200 && !window; ++i) {
    window = find_window_named(display, DefaultRootWindow(display), "VELMORA");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, 0u) << "the window did not appear";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  request_close(display, window);
  XCloseDisplay(display);

  int status = -1;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the process did not end after its window was closed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velmora::testing
