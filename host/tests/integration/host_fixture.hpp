// Runs the real host in the test process: the window `main`, its web view and
// the embedded page, with helpers to run script in the page and to wait.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application.hpp"
#include "core/embedded.hpp"

namespace velmora::testing {

// Iterates the main loop until `done` holds or `timeout_ms` passes.
bool spin_until(const std::function<bool()>& done, int timeout_ms = 10000);
void spin_for(int ms);

// True when the toolkit talks to a Wayland compositor rather than an X server.
bool is_wayland_display();

// A real pointer click at widget coordinates, so the engine sees a user's gesture
// (button 3: the right-click that opens the engine's menu).
void click_at(GtkWidget* widget, double x, double y, guint button = 1);

// A key pressed and released as the keyboard sends it, to the toplevel `window`, which dispatches
// it to its focus like any other.
void press_key(GtkWindow* window, guint keyval, GdkModifierType state);

struct ScriptResult {
  bool ok = false;
  nlohmann::json value;  // the awaited result when ok
  std::string error;     // the rejection, as text, otherwise
};

// Runs `body` as the body of an async function in `view`'s page and awaits it.
ScriptResult run_in_view(WebKitWebView* view, const std::string& body, int timeout_ms = 10000);

// Owns org.freedesktop.Notifications on the session bus and records every Notify;
// a silent one records but never answers, as a hung server would. A test checks
// `holds_name()` before it relies on the server; losing the name later fails the test.
class RecordingNotificationServer {
 public:
  struct Notification {
    std::string app_name, app_icon, summary, body;
    guint32 replaces_id = 0;
    guint32 id = 0;  // the id this server answered
    std::vector<std::string> actions;
    int urgency = -1;  // -1 when the hint is absent
    std::string desktop_entry, sound_name;
    int expire_timeout = -1;
  };
  enum class Answers { Always, Never };
  // `capabilities` is what GetCapabilities answers (always at once).
  explicit RecordingNotificationServer(Answers answers = Answers::Always,
                                       std::vector<std::string> capabilities = {"actions", "body"});
  ~RecordingNotificationServer();
  // Whether this server is the name's owner; otherwise says who is.
  ::testing::AssertionResult holds_name() const;
  const std::vector<Notification>& received() const { return received_; }
  // Answers the calls a silent server holds so far.
  void answer_held();
  // As when the user clicks the notification (`action` "default") or one of its buttons; a server of
  // the notification spec 1.2 sends the compositor's activation token first.
  void invoke_action(guint32 id, const std::string& action, const std::string& activation_token = "");

 private:
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  std::vector<Notification> received_;
  Answers answers_;
  std::vector<std::string> capabilities_;
  std::vector<GDBusMethodInvocation*> unanswered_;
  guint32 last_id_ = 0;
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  enum class Ownership { Waiting, Owned, Refused } ownership_ = Ownership::Waiting;
};

// Who owns `name` on the session bus, as "pid N (command)", or "nobody".
std::string name_owner_description(const std::string& name);

struct ApplicationUnref {
  void operator()(VelmoraApplication* application) const { g_object_unref(application); }
};
using ApplicationPtr = std::unique_ptr<VelmoraApplication, ApplicationUnref>;

// The application without its lifecycle: never registered, its parts built by the fixture on the
// bundle the test gives, its window opened at once.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the window on `bundle` and waits for its document to load.
  void load(const EmbeddedBundle& bundle);

  // Runs `body` as the body of an async function in the page and awaits it.
  ScriptResult run(const std::string& body, int timeout_ms = 10000);
  // Calls the host bridge object's invoke from the page.
  ScriptResult invoke(const std::string& command, const nlohmann::json& args);

  VelmoraMainWindow* main_window() const { return velmora_application_get_window(app_.get()); }
  WebKitWebView* view() const { return velmora_main_window_get_view(main_window()); }
  GtkWindow* window() const { return GTK_WINDOW(main_window()); }
  const CommandRouter& router() const { return *velmora_application_get_router(app_.get()); }

  ApplicationPtr app_;
};

}  // namespace velmora::testing
