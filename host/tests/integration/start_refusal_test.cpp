// A start the host refuses, as a user who started it from the desktop's launcher sees it: a
// message in the desktop's language that says why, read here from outside through AT-SPI; the
// process ends with the refusal's status once the message is closed.
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Lets `g_autoptr(AtspiAccessible)` drop its reference with `g_object_unref` when it leaves scope.
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiAccessible, g_object_unref)

namespace velmora::testing {
namespace {

// The labels are kept in depth-first order of the tree. `button` holds its own reference and must
// be cleared with `g_clear_object` before the struct is reset or dropped.
struct Seen {
  std::vector<std::string> labels;
  AtspiAccessible* button = nullptr;  // the first push button, with a reference of its own
};

// Walks the tree depth-first, stopping below depth 30. It collects every named label and the first
// push button in visiting order.
void collect(AtspiAccessible* node, Seen& seen, int depth = 0) {
  if (node == nullptr || depth > 30) return;
  const AtspiRole role = atspi_accessible_get_role(node, nullptr);
  g_autofree gchar* name = atspi_accessible_get_name(node, nullptr);
  if (role == ATSPI_ROLE_LABEL && name != nullptr) seen.labels.emplace_back(name);
  // The child passed in is unreffed by the caller's `g_autoptr` after this returns, so the button
  // takes a reference of its own to outlive the walk.
  if (role == ATSPI_ROLE_PUSH_BUTTON && seen.button == nullptr) seen.button = ATSPI_ACCESSIBLE(g_object_ref(node));
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    g_autoptr(AtspiAccessible) child = atspi_accessible_get_child_at_index(node, i, nullptr);
    collect(child, seen, depth + 1);
  }
}

// The application of process `pid` on the accessibility bus, or null.
AtspiAccessible* application_of(pid_t pid) {
  // Looks among the desktop's applications for the one whose process id matches. `g_steal_pointer`
  // hands the match to the caller without the autoptr unreffing it, so the caller owns the result.
  g_autoptr(AtspiAccessible) desktop = atspi_get_desktop(0);
  const gint count = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < count; ++i) {
    g_autoptr(AtspiAccessible) app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app != nullptr && atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) {
      return static_cast<AtspiAccessible*>(g_steal_pointer(&app));
    }
  }
  return nullptr;
}

// A substring match, so a title, a reason or a folder path can be found inside a longer label.
bool has_label(const Seen& seen, const std::string& part) {
  for (const std::string& label : seen.labels) {
    if (label.find(part) != std::string::npos) return true;
  }
  return false;
}

// The exit status once `pid` ends within `timeout_ms`, or -1.
int exit_status_within(GPid pid, int timeout_ms) {
  int status = 0;
  // Checks every 50 ms without blocking. A timeout of 0 still checks once and then sleeps 50 ms. A
  // process killed by a signal also gives -1.
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

TEST(StartRefusal, TheReasonIsShownInTheDesktopsLanguageAndClosingItExitsWith101) {
  // With the bridge disabled the host would publish no accessibility tree, and the loop below
  // could only time out.
  ASSERT_EQ(g_getenv("NO_AT_BRIDGE"), nullptr) << "run without NO_AT_BRIDGE: the message is read through AT-SPI";
  ASSERT_EQ(atspi_init(), 0);
  struct Case {
    const char* language;
    const char* title;
    const char* reason;
    const char* button;
  };
  const Case cases[] = {
      {"en_GB.UTF-8", "VELMORA cannot start", "Its data folder cannot be used", "OK"},
      {"sw_KE.UTF-8", "VELMORA haiwezi kuanza", "Folda yake ya data haiwezi kutumika", "Sawa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The data folder's parent is a regular file: the folder cannot be made.
    g_autofree gchar* file = nullptr;
    // XDG_DATA_HOME is pointed at this regular file, so the host cannot create its data folder
    // beneath it.
    const int fd = g_file_open_tmp("velmora-data-home-XXXXXX", &file, nullptr);
    ASSERT_GE(fd, 0);
    close(fd);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "XDG_DATA_HOME", file, TRUE);
    env = g_environ_setenv(env, "LANGUAGE", c.language, TRUE);
    gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
    GPid pid = 0;
    const bool started =
        g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr);
    g_strfreev(env);
    ASSERT_TRUE(started);

    // The message is expected to name the path the host tried to create.
    const std::string folder = std::string(file) + "/com.velmora.desktop";
    Seen seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // The application may not be on the accessibility bus yet. Each pass therefore rebuilds
      // `Seen` from scratch, releasing the previous button's reference first so it does not leak.
      g_clear_object(&seen.button);
      seen = {};
      g_autoptr(AtspiAccessible) app = application_of(pid);
      collect(app, seen);
      if (has_label(seen, c.title) && has_label(seen, c.reason) && seen.button != nullptr) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(has_label(seen, c.title)) << "no message titled \"" << c.title << "\"";
    EXPECT_TRUE(has_label(seen, c.reason)) << "the message does not say \"" << c.reason << "\"";
    EXPECT_TRUE(has_label(seen, folder)) << "the message does not name " << folder;
    // A single immediate check: the process must still be running while its message is open.
    EXPECT_EQ(exit_status_within(pid, 0), -1) << "the process ended before the message was closed";

    g_autofree gchar* button_name = seen.button ? atspi_accessible_get_name(seen.button, nullptr) : nullptr;
    EXPECT_STREQ(button_name, c.button);
    AtspiAction* action = seen.button ? atspi_accessible_get_action_iface(seen.button) : nullptr;
    if (action != nullptr) {
      // Performs the button's first action, as a click would.
      atspi_action_do_action(action, 0, nullptr);
      g_object_unref(action);
    }
    g_clear_object(&seen.button);
    const int status = exit_status_within(pid, 10000);
    // A child still running after 10 seconds is killed and reaped, so it does not outlive the
    // test.
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 101);
    g_unlink(file);
  }
}

}  // namespace
}  // namespace velmora::testing
