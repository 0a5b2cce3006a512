// The page's content as a screen reader gets it: the executable, started in a
// session with an accessibility bus, read from outside through AT-SPI.
#include "atspi_tree.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace velmora::testing {
namespace {

using Named = std::pair<std::string, std::string>;  // a role's kind and the accessible name

// The headings and buttons under `node`, depth first.
void collect(AtspiAccessible* node, std::set<Named>& found, int depth = 0) {
  // A null node (the app not yet on the bus) adds nothing; the depth cap bounds the recursion, and
  // nodes deeper than 60 are not read.
  if (node == nullptr || depth > 60) return;
  const AtspiRole role = atspi_accessible_get_role(node, nullptr);
  g_autofree gchar* name = atspi_accessible_get_name(node, nullptr);
  // An unnamed node counts with the empty name.
  const std::string text = name ? name : "";
  if (role == ATSPI_ROLE_HEADING) found.insert({"heading", text});
  // Toggle buttons count as buttons too.
  if (role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON) found.insert({"button", text});
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    // Each child's reference is released once its subtree has been walked.
    g_autoptr(AtspiAccessible) child = atspi_accessible_get_child_at_index(node, i, nullptr);
    collect(child, found, depth + 1);
  }
}

TEST(Accessibility, TheSignInScreenReachesTheDesktopsAccessibilityBus) {
  ASSERT_EQ(g_getenv("NO_AT_BRIDGE"), nullptr) << "run without NO_AT_BRIDGE: the bridge is what is tested";
  ASSERT_EQ(atspi_init(), 0);
  GPid pid = 0;
  gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
  // The child is not reaped automatically, so the waitpid below can collect it.
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr));

  const std::set<Named> expected{
      {"heading", "VELMORA"}, {"button", "Phone"}, {"button", "Email"}, {"button", "Send code"}};
  std::set<Named> found;
  // Polls every 250 ms for up to 30 s, rebuilding `found` from a fresh lookup each pass, because
  // the page fills its tree after start-up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    found.clear();
    g_autoptr(AtspiAccessible) app = application_named("velmora-desktop");
    collect(app, found);
    // std::includes works here because both sets sort the same way.
    if (std::includes(found.begin(), found.end(), expected.begin(), expected.end())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // The app is stopped and reaped before the results are reported.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // Each missing item gets its own failure, naming it.
  for (const Named& item : expected) {
    EXPECT_TRUE(found.count(item)) << item.first << " \"" << item.second << "\" not on the accessibility bus";
  }
}

}  // namespace
}  // namespace velmora::testing
