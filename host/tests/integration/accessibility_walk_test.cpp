// The real window walked as a screen-reader user walks it, over AT-SPI from outside the app and
// against the sandbox: the keyboard signs in, and each screen is read for its names, roles, states
// and where the focus goes. Keys are sent through the accessibility bus's device controller.
#include "atspi_tree.hpp"
#include "sandbox_process.hpp"

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {
namespace {

using Match = std::function<bool(AtspiAccessible*)>;
using std::chrono::steady_clock;

// The running app's root on the accessibility bus, found again on every look: the tree changes.
class App {
 public:
  App() {
    gchar* argv[] = {const_cast<gchar*>(VELMORA_EXECUTABLE), nullptr};
    started_ = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, nullptr);
  }
  ~App() {
    if (!started_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  bool started() const { return started_; }

  // The first node that matches within `seconds`, or null.
  AtspiAccessible* wait_for(const Match& match, int seconds = 20) const {
    const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    while (steady_clock::now() < deadline) {
      g_autoptr(AtspiAccessible) root = application_named("velmora-desktop");
      if (AtspiAccessible* found = find_node(root, match)) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return nullptr;
  }

  // Every node that matches, now.
  std::vector<std::string> names_of(const Match& match) const {
    std::vector<std::string> names;
    g_autoptr(AtspiAccessible) root = application_named("velmora-desktop");
    each_node(root, [&](AtspiAccessible* node) {
      if (match(node)) names.push_back(name_of(node));
    });
    return names;
  }

 private:
  GPid pid_ = 0;
  bool started_ = false;
};

Match role_is(AtspiRole role) {
  return [role](AtspiAccessible* node) { return atspi_accessible_get_role(node, nullptr) == role; };
}

Match focused(Match match) {
  return [match](AtspiAccessible* node) { return match(node) && has_state(node, ATSPI_STATE_FOCUSED); };
}

Match text_is(const std::string& words) {
  return [words](AtspiAccessible* node) { return text_of(node) == words; };
}

void type_text(const char* text) {
  ASSERT_TRUE(atspi_generate_keyboard_event(0, text, ATSPI_KEY_STRING, nullptr));
}

void press_enter() {
  ASSERT_TRUE(atspi_generate_keyboard_event(0xff0d /* Return */, nullptr, ATSPI_KEY_SYM, nullptr));
}

// Activates a link or button the way a screen reader's "activate" does.
void activate(AtspiAccessible* node) {
  ASSERT_NE(node, nullptr);
  g_autoptr(AtspiAction) action = atspi_accessible_get_action_iface(node);
  ASSERT_NE(action, nullptr) << name_of(node) << " offers no action";
  ASSERT_TRUE(atspi_action_do_action(action, 0, nullptr)) << name_of(node);
}

// Signs in from the keyboard alone: Enter in the phone field, the code field focused, Enter again,
// and the dashboard's heading focused.
void sign_in(const App& app, const char* phone) {
  g_autoptr(AtspiAccessible) phone_field = app.wait_for(role_named(ATSPI_ROLE_ENTRY, "Phone number"), 30);
  ASSERT_NE(phone_field, nullptr) << "no phone field";
  EXPECT_TRUE(has_state(phone_field, ATSPI_STATE_REQUIRED)) << "the phone field does not say it is required";
  g_autoptr(AtspiComponent) component = atspi_accessible_get_component_iface(phone_field);
  ASSERT_TRUE(atspi_component_grab_focus(component, nullptr));
  ASSERT_NE(app.wait_for(focused(role_named(ATSPI_ROLE_ENTRY, "Phone number"))), nullptr);
  type_text(phone);
  // Keys travel through the accessibility bus on their own time: Enter goes once they have arrived.
  const auto phone_typed = role_named(ATSPI_ROLE_ENTRY, "Phone number");
  g_autoptr(AtspiAccessible) phone_arrived =
      app.wait_for([&](AtspiAccessible* node) { return phone_typed(node) && text_of(node) == phone; });
  ASSERT_NE(phone_arrived, nullptr) << "the phone number did not arrive in its field";
  press_enter();

  g_autoptr(AtspiAccessible) code_field = app.wait_for(focused(role_named(ATSPI_ROLE_ENTRY, "One-time code")));
  ASSERT_NE(code_field, nullptr) << "after Send code the focus is not on the code field";
  EXPECT_TRUE(has_state(code_field, ATSPI_STATE_REQUIRED));
  g_autoptr(AtspiAccessible) line = app.wait_for([](AtspiAccessible* node) { return text_of(node).rfind("Sandbox code: ", 0) == 0; });
  ASSERT_NE(line, nullptr) << "no sandbox code shown";
  const std::string code = text_of(line).substr(std::string("Sandbox code: ").size());
  type_text(code.c_str());
  const auto code_typed = role_named(ATSPI_ROLE_ENTRY, "One-time code");
  g_autoptr(AtspiAccessible) code_arrived =
      app.wait_for([&](AtspiAccessible* node) { return code_typed(node) && text_of(node) == code; });
  ASSERT_NE(code_arrived, nullptr) << "the code did not arrive in its field";
  press_enter();

  g_autoptr(AtspiAccessible) heading = app.wait_for(focused(role_named(ATSPI_ROLE_HEADING, "Dashboard")), 30);
  ASSERT_NE(heading, nullptr) << "after signing in the focus is not on the dashboard's heading";
}

void open_screen(const App& app, const char* entry, const char* heading) {
  g_autoptr(AtspiAccessible) link = app.wait_for(role_named(ATSPI_ROLE_LINK, entry));
  ASSERT_NE(link, nullptr) << "no sidebar entry " << entry;
  activate(link);
  g_autoptr(AtspiAccessible) shown = app.wait_for(role_named(ATSPI_ROLE_HEADING, heading));
  ASSERT_NE(shown, nullptr) << "the screen " << heading << " did not open";
  g_autoptr(AtspiAccessible) current = app.wait_for(role_named(ATSPI_ROLE_LINK, entry));
  EXPECT_EQ(attribute_of(current, "current"), "page") << entry << " is not marked as the current page";
}

class AccessibilityWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g_getenv("NO_AT_BRIDGE"), nullptr) << "run without NO_AT_BRIDGE: the bridge is what is tested";
    // 1: already initialised by an earlier test of this run.
    const int ready = atspi_init();
    ASSERT_TRUE(ready == 0 || ready == 1) << ready;
    ASSERT_TRUE(port_is_free(kSandboxPort)) << "127.0.0.1:8787 is taken (is `make run` open?)";
    std::string error;
    ASSERT_TRUE(sandbox_.start(error)) << error;
  }
  Sandbox sandbox_;
};

TEST_F(AccessibilityWalk, ACitizenReportsAndReadsNotifications) {
  App app;
  ASSERT_TRUE(app.started());
  sign_in(app, "+254700100001");

  open_screen(app, "Report", "Report emergency");
  g_autoptr(AtspiAccessible) map = app.wait_for([](AtspiAccessible* node) { return name_of(node) == "Map: click to set the position"; });
  ASSERT_NE(map, nullptr) << "the report form's map has no name";
  // The base layer's town labels are pictures, not words of the tree.
  g_autoptr(AtspiAccessible) town = find_node(map, [](AtspiAccessible* node) {
    return name_of(node).find("Nairobi") != std::string::npos || text_of(node).find("Nairobi") != std::string::npos;
  });
  EXPECT_EQ(town, nullptr) << "the map's town labels are read out: " << atspi_accessible_get_role_name(town, nullptr) << " \""
                           << name_of(town) << "\" \"" << text_of(town) << "\"";
  g_autoptr(AtspiAccessible) category = app.wait_for(role_named(ATSPI_ROLE_COMBO_BOX, "Category"));
  ASSERT_NE(category, nullptr);
  EXPECT_TRUE(has_state(category, ATSPI_STATE_REQUIRED));
  EXPECT_FALSE(has_state(category, ATSPI_STATE_INVALID_ENTRY));

  // An SOS from the empty form is checked before any confirmation: the message, the category
  // invalid and focused, and no dialog.
  activate(app.wait_for(role_named(ATSPI_ROLE_PUSH_BUTTON, "SOS")));
  g_autoptr(AtspiAccessible) message = app.wait_for(text_is("To send an SOS, choose a category and give your position."));
  ASSERT_NE(message, nullptr) << "no message for an SOS that cannot be sent";
  g_autoptr(AtspiAccessible) invalid = app.wait_for(focused(role_named(ATSPI_ROLE_COMBO_BOX, "Category")));
  ASSERT_NE(invalid, nullptr) << "the category does not take the focus";
  EXPECT_TRUE(has_state(invalid, ATSPI_STATE_INVALID_ENTRY)) << "the category is not marked invalid";
  EXPECT_TRUE(app.names_of(role_is(ATSPI_ROLE_DIALOG)).empty()) << "an SOS that cannot be sent was confirmed";

  // Each notification its own parts: a heading holding the title's button, the state in words.
  open_screen(app, "Notifications", "Notifications");
  g_autoptr(AtspiAccessible) state = app.wait_for(
      [](AtspiAccessible* node) { return text_of(node) == "Not read" || text_of(node) == "Read"; });
  EXPECT_NE(state, nullptr) << "no notification state in words";
  g_autoptr(AtspiAccessible) title = app.wait_for([](AtspiAccessible* node) {
    if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_HEADING || attribute_of(node, "level") != "2") return false;
    g_autoptr(AtspiAccessible) button = find_node(node, role_is(ATSPI_ROLE_PUSH_BUTTON));
    return button != nullptr && !name_of(button).empty();
  });
  EXPECT_NE(title, nullptr) << "no notification title as a heading with its button";
  EXPECT_TRUE(app.names_of([](AtspiAccessible* node) { return text_of(node).find("unread") != std::string::npos; }).empty())
      << "a raw state value is read out";
}

TEST_F(AccessibilityWalk, ADispatcherReadsTheBoard) {
  App app;
  ASSERT_TRUE(app.started());
  sign_in(app, "+254700100002");

  open_screen(app, "Dispatch", "Dispatch");
  ASSERT_NE(app.wait_for([](AtspiAccessible* node) {
              return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON && name_of(node).rfind("Assign ", 0) == 0;
            }),
            nullptr)
      << "no Assign button";
  // Every row's button is named after its incident, and every severity badge says its kind.
  const std::regex assign_row("Assign [A-Z]+-[0-9-]+");
  for (const std::string& name : app.names_of(role_is(ATSPI_ROLE_PUSH_BUTTON))) {
    if (name.rfind("Assign", 0) == 0) EXPECT_TRUE(std::regex_match(name, assign_row)) << "a row's button reads \"" << name << "\"";
  }
  const auto severity_badges = app.names_of([](AtspiAccessible* node) { return text_of(node).find("Severity: ") != std::string::npos; });
  EXPECT_FALSE(severity_badges.empty()) << "the severity badges do not say their kind";
}

}  // namespace
}  // namespace velmora::testing
