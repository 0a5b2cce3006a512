// Background mode in the real application, its loop running as in the process: a closed window
// that only hides while alerts are kept or reports wait, the page without its screens, a live
// alert's click that brings the window back, the end once everything waiting is sent, the
// "Quit" actions and their question, the autostart entry and a start in the background.
#include <gtest/gtest.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "application.hpp"
#include "host_fixture.hpp"
#include "page_script.hpp"
#include "sandbox_process.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

constexpr const char* kStillSendingOne = "VELMORA is still sending 1 report. It will close when the report is sent.";
constexpr const char* kNotAllSent = "VELMORA could not send every report. Open it to see why.";
constexpr const char* kQuitQuestionOne =
    "1 report has not been sent. Quit anyway? It will be sent the next time VELMORA runs.";

class BackgroundApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_is_free(kSandboxPort))
        << "port " << kSandboxPort << " on 127.0.0.1 is taken (is `make run` up?); the sandbox needs it";
    std::string error;
    sandbox_ = std::make_unique<Sandbox>();
    ASSERT_TRUE(sandbox_->start(error)) << error;
    // Every test starts with both choices off and no autostart entry, as a first run.
    g_remove(background_settings_file().c_str());
    g_remove(autostart_entry_file().c_str());
    g_remove(window_state_file().c_str());
    make_application();
  }

  void make_application() {
    app_.reset(velmora_application_new());
    g_object_add_weak_pointer(G_OBJECT(G_APPLICATION(app_.get())), reinterpret_cast<gpointer*>(&alive_));
    alive_ = G_APPLICATION(app_.get());
    // As main does before it runs the application.
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) << (error ? error->message : "");
    ASSERT_FALSE(g_application_get_is_remote(G_APPLICATION(app_.get()))) << "another instance owns the name";
  }

  void TearDown() override {
    end_application();
    g_remove(background_settings_file().c_str());
    g_remove(autostart_entry_file().c_str());
    // The stored sign-in would restore the next test's session.
    forget_sign_in();
    sandbox_.reset();
  }

  void end_application() {
    if (app_ == nullptr) return;
    app_.reset();
    EXPECT_TRUE(spin_until([&] { return alive_ == nullptr; }, 2000)) << "the application outlived its owner";
  }

  // Deletes the stored token pair and the outbox through a window of its own.
  void forget_sign_in() {
    ApplicationPtr host(velmora_application_new());
    velmora_application_build(host.get(), embedded_bundle());
    std::string error;
    if (!velmora_application_open_window(host.get(), error)) return;
    WebKitWebView* view = velmora_main_window_get_view(velmora_application_get_window(host.get()));
    spin_until([&] { return run_in_view(view, "return !!window.__VELMORA_HOST__;", 2000).value == true; }, 20000);
    run_in_view(view, "localStorage.removeItem('velmora.outbox');"
                      "return await window.__VELMORA_HOST__.invoke('keychain_delete', { user: 'default' });");
  }

  // Runs the application's loop as main does, with `scenario` run inside it once the loop turns;
  // the exit status, or -1 when the loop still ran `timeout_ms` after the scenario ended.
  int run_with(const std::function<void()>& scenario, int timeout_ms = 60000, bool background = false) {
    struct Drive {
      const std::function<void()>* scenario;
      GApplication* application;
      int timeout_ms;
      bool timed_out = false;
      guint timer = 0;
    } drive{&scenario, G_APPLICATION(app_.get()), timeout_ms};
    g_idle_add_once(
        [](gpointer data) {
          auto* drive = static_cast<Drive*>(data);
          (*drive->scenario)();
          drive->timer = g_timeout_add_once(
              static_cast<guint>(drive->timeout_ms),
              [](gpointer data) {
                auto* drive = static_cast<Drive*>(data);
                drive->timer = 0;
                drive->timed_out = true;
                g_application_quit(drive->application);
              },
              drive);
        },
        &drive);
    char name[] = "velmora-desktop";
    const int status = velmora_application_run(app_.get(), name, background);
    if (drive.timer != 0) g_source_remove(drive.timer);
    return drive.timed_out ? -1 : status;
  }

  VelmoraMainWindow* main() const { return velmora_application_get_window(app_.get()); }
  WebKitWebView* view() const { return velmora_main_window_get_view(main()); }
  bool shown() const { return main() != nullptr && gtk_widget_get_visible(GTK_WIDGET(main())); }
  ScriptResult page(const std::string& body, int timeout_ms = 10000) { return run_in_view(view(), body, timeout_ms); }
  ScriptResult invoke(const std::string& command, const json& args) {
    return page("return await window.__VELMORA_HOST__.invoke(" + json(command).dump() + ", " + args.dump() + ");");
  }

  // Waits until the embedded page (not the empty document before it) answers with `ready`.
  void wait_for_page(const std::string& ready) {
    ASSERT_TRUE(spin_until([&] { return main() != nullptr; }));
    ASSERT_TRUE(spin_until([&] { return page("return " + ready + ";", 1000).value == true; }, 20000))
        << "the page did not load: " << ready;
  }

  // Waits for the window's page and signs the citizen in on it.
  void sign_in() {
    wait_for_page("!!document.getElementById('signin-identifier')");
    ScriptResult signed_in = page(sign_in_script(kCitizenPhone) + "return await waitFor(userName, 'the frame');", 30000);
    ASSERT_TRUE(signed_in.ok) << signed_in.error << "\n" << page("return location.href + ' | ' + document.body.innerText;").value;
    ASSERT_TRUE(spin_until([&] { return sandbox_->connections(kCitizenPhone) > 0; }, 15000)) << "no live channel";
  }

  // An SOS that could not be sent, as the outbox keeps it for the signed-in account, due `due_ms` from now.
  void keep_sos_waiting(int due_ms, const std::string& category = "medical") {
    ScriptResult kept = page(
        "const pair = JSON.parse(await window.__VELMORA_HOST__.invoke('keychain_get', { user: 'default' }));"
        "const reply = await fetch('http://127.0.0.1:8787/api/v1/users/me',"
        "  { headers: { authorization: 'Bearer ' + pair.accessToken } });"
        "const { user } = await reply.json();"
        "const entry = { id: 'sos-1', account: user.id, sos: true, savedAt: new Date().toISOString(), tries: 1,"
        "  retryAt: Date.now() + " + std::to_string(due_ms) + ","
        "  report: { category: '" + category + "', severity: 'critical', title: 'SOS emergency', description: '',"
        "            lat: -1.2921, lng: 36.8219 } };"
        "localStorage.setItem('velmora.outbox', JSON.stringify([entry]));"
        // As when another window of the profile changed the outbox: the page follows the store.
        "window.dispatchEvent(new StorageEvent('storage', { key: 'velmora.outbox' }));");
    ASSERT_TRUE(kept.ok) << kept.error;
    // The premise: the page counts it as waiting and has told the host.
    ASSERT_TRUE(spin_until([&] { return velmora_application_get_background(app_.get())->waiting() == 1; }, 5000))
        << "the host was not told of the waiting SOS";
  }

  void keep_receiving_alerts(bool start_at_login = false) {
    ScriptResult kept =
        invoke("set_background_settings", {{"keepReceivingAlerts", true}, {"startAtLogin", start_at_login}});
    ASSERT_TRUE(kept.ok) << kept.error;
  }

  // The page's frame (sidebar and screen) as it stands.
  bool screens_mounted() { return page("return !!document.querySelector('nav, .screen');").value == true; }

  static const RecordingNotificationServer::Notification* find(const RecordingNotificationServer& server,
                                                               const std::string& body_or_summary) {
    for (const auto& notification : server.received()) {
      if (notification.summary == body_or_summary || notification.body == body_or_summary) return &notification;
    }
    return nullptr;
  }

  // The dialog that asks before quitting, when one is shown.
  static GtkMessageDialog* quit_question() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkMessageDialog* found = nullptr;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_MESSAGE_DIALOG(item->data);
      }
    }
    g_list_free(toplevels);
    return found;
  }

  static std::string text_of(GtkMessageDialog* dialog) {
    g_autofree gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    return text ? text : "";
  }

  std::unique_ptr<Sandbox> sandbox_;
  ApplicationPtr app_;
  GApplication* alive_ = nullptr;
};

TEST_F(BackgroundApplication, KeepingAlertsAClosedWindowHidesAndAnAlertsClickShowsItAtTheIncident) {
  RecordingNotificationServer notifications;
  ASSERT_TRUE(notifications.holds_name());
  const int status = run_with([&] {
    sign_in();
    keep_receiving_alerts();
    g_autofree gchar* kept = nullptr;
    ASSERT_TRUE(g_file_get_contents(background_settings_file().c_str(), &kept, nullptr, nullptr));
    EXPECT_EQ(parse_background_settings(kept), (BackgroundSettings{true, false}));

    gtk_window_close(GTK_WINDOW(main()));
    ASSERT_TRUE(spin_until([&] { return !shown(); }, 5000)) << "the window did not go";
    ASSERT_NE(main(), nullptr) << "the window was destroyed, not hidden";
    EXPECT_TRUE(spin_until([&] { return !screens_mounted(); }, 5000)) << "the screens stayed mounted";
    // The one notice that the app runs on, with its "Quit".
    ASSERT_TRUE(spin_until([&] { return find(notifications, "VELMORA is running in the background") != nullptr; }));
    const auto* notice = find(notifications, "VELMORA is running in the background");
    EXPECT_EQ(notice->actions, (std::vector<std::string>{"default", "Open", "quit", "Quit"}));

    // Minutes of throttled timers are beyond a test; a few seconds hidden still prove the channel is kept.
    spin_for(3000);
    ASSERT_GT(sandbox_->connections(kCitizenPhone), 0) << "the live channel closed with the window";
    HttpReply pushed = sandbox_->push({{"user", kCitizenPhone},
                                       {"event", "incident.updated"},
                                       {"payload", {{"title", "Responders arrived"}, {"body", "VLM-24-0016"},
                                                    {"incidentId", "inc-16"}}}});
    ASSERT_EQ(pushed.status, 200u) << pushed.body;
    ASSERT_TRUE(spin_until([&] { return find(notifications, "Responders arrived") != nullptr; }, 10000))
        << "no desktop notification while hidden";
    notifications.invoke_action(find(notifications, "Responders arrived")->id, "default");
    ASSERT_TRUE(spin_until([&] { return shown(); }, 5000)) << "the click did not show the window";
    EXPECT_TRUE(spin_until([&] { return page("return location.hash;").value == "#/incidents/inc-16"; }, 5000))
        << page("return location.hash;").value;
    EXPECT_TRUE(spin_until([&] { return screens_mounted(); }, 5000)) << "the screens did not come back";

    // Closed again, and quit from the launcher's menu: nothing waits, so nothing asks.
    gtk_window_close(GTK_WINDOW(main()));
    ASSERT_TRUE(spin_until([&] { return !shown(); }, 5000));
    g_action_group_activate_action(G_ACTION_GROUP(G_APPLICATION(app_.get())), "quit", nullptr);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(quit_question(), nullptr) << "it asked with nothing waiting";
}

TEST_F(BackgroundApplication, SettingsOffAClosedWindowWithAnSosWaitingKeepsTheProcessUntilItIsSent) {
  RecordingNotificationServer notifications;
  ASSERT_TRUE(notifications.holds_name());
  bool closed_while_waiting = false;
  const int status = run_with(
      [&] {
        sign_in();
        keep_sos_waiting(4000);
        gtk_window_close(GTK_WINDOW(main()));
        ASSERT_TRUE(spin_until([&] { return !shown(); }, 5000));
        ASSERT_NE(main(), nullptr) << "the process is ending with the SOS unsent";
        closed_while_waiting = velmora_application_get_background(app_.get())->waiting() == 1;
        ASSERT_TRUE(spin_until([&] { return find(notifications, kStillSendingOne) != nullptr; }, 5000))
            << "no word that it is still sending";
        EXPECT_EQ(find(notifications, kStillSendingOne)->actions,
                  (std::vector<std::string>{"default", "Open", "quit", "Quit"}));
      },
      30000);
  EXPECT_TRUE(closed_while_waiting) << "the SOS was sent before the window closed: no premise";
  EXPECT_EQ(status, 0) << "the process did not end once the SOS was sent";
  EXPECT_NE(find(notifications, "Report sent"), nullptr) << "it ended without sending the SOS";
}

TEST_F(BackgroundApplication, SettingsOffAReportRefusedWhileHiddenIsToldAndTheProcessWaitsForTheUser) {
  RecordingNotificationServer notifications;
  ASSERT_TRUE(notifications.holds_name());
  const int status = run_with([&] {
    sign_in();
    // The server refuses it when it is sent: no such category.
    keep_sos_waiting(3000, "no-such-category");
    gtk_window_close(GTK_WINDOW(main()));
    ASSERT_TRUE(spin_until([&] { return !shown(); }, 5000));
    ASSERT_TRUE(spin_until([&] { return find(notifications, kNotAllSent) != nullptr; }, 15000))
        << "no word that a report was refused";
    EXPECT_EQ(velmora_application_get_background(app_.get())->waiting(), 0u) << "the refused report still counts as waiting";
    EXPECT_EQ(find(notifications, kNotAllSent)->actions, (std::vector<std::string>{"default", "Open", "quit", "Quit"}));
    // The process stays for the user to read why, however long that takes.
    spin_for(1000);
    ASSERT_NE(main(), nullptr) << "the process ended with the refusal unread";
    notifications.invoke_action(find(notifications, kNotAllSent)->id, "default");
    ASSERT_TRUE(spin_until([&] { return shown(); }, 5000)) << "\"Open\" did not show the window";
    g_action_group_activate_action(G_ACTION_GROUP(app_.get()), "quit", nullptr);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(BackgroundApplication, SettingsOffAndNothingWaitingClosingEndsWithZero) {
  const int status = run_with(
      [&] {
        wait_for_page("!!document.getElementById('signin-identifier')");
        gtk_window_close(GTK_WINDOW(main()));
      },
      5000);
  EXPECT_EQ(status, 0);
}

TEST_F(BackgroundApplication, QuitAsksFirstWhileReportsWaitAndEndsTheProcessFromTheBackground) {
  RecordingNotificationServer notifications;
  ASSERT_TRUE(notifications.holds_name());
  const int status = run_with([&] {
    sign_in();
    keep_receiving_alerts();
    keep_sos_waiting(3600 * 1000);
    gtk_window_close(GTK_WINDOW(main()));
    ASSERT_TRUE(spin_until([&] { return !shown(); }, 5000));
    ASSERT_TRUE(spin_until([&] { return find(notifications, "VELMORA is running in the background") != nullptr; }));

    // The notice's "Quit": asked first, and "Cancel" keeps everything running.
    notifications.invoke_action(find(notifications, "VELMORA is running in the background")->id, "quit");
    ASSERT_TRUE(spin_until([&] { return quit_question() != nullptr; }, 5000)) << "it quit without asking";
    EXPECT_EQ(text_of(quit_question()), kQuitQuestionOne);
    gtk_dialog_response(GTK_DIALOG(quit_question()), GTK_RESPONSE_CANCEL);
    spin_for(500);
    ASSERT_NE(main(), nullptr) << "Cancel quit all the same";
    EXPECT_EQ(quit_question(), nullptr);

    // The launcher's "Quit" (the exported action): asked again, and the answer quits.
    g_action_group_activate_action(G_ACTION_GROUP(G_APPLICATION(app_.get())), "quit", nullptr);
    ASSERT_TRUE(spin_until([&] { return quit_question() != nullptr; }, 5000)) << "it quit without asking";
    gtk_dialog_response(GTK_DIALOG(quit_question()), GTK_RESPONSE_ACCEPT);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(BackgroundApplication, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  const int status = run_with([&] {
    wait_for_page("!!window.__VELMORA_HOST__ && !!document.getElementById('signin-identifier')");
    // Not without keeping alerts: it would start a process that ends at once.
    ScriptResult refused = invoke("set_background_settings", {{"keepReceivingAlerts", false}, {"startAtLogin", true}});
    ASSERT_TRUE(refused.ok) << refused.error;
    EXPECT_EQ(refused.value, (json{{"keepReceivingAlerts", false}, {"startAtLogin", false}}));
    EXPECT_FALSE(g_file_test(autostart_entry_file().c_str(), G_FILE_TEST_EXISTS));

    keep_receiving_alerts(true);
    g_autofree gchar* entry = nullptr;
    ASSERT_TRUE(g_file_get_contents(autostart_entry_file().c_str(), &entry, nullptr, nullptr)) << autostart_entry_file();
    EXPECT_NE(std::string(entry).find(" --background\n"), std::string::npos) << entry;
    g_autofree gchar* quoted = g_shell_quote(autostart_entry_file().c_str());
    const std::string validate = std::string("desktop-file-validate ") + quoted;
    gchar* output = nullptr;
    gint validated = -1;
    ASSERT_TRUE(g_spawn_command_line_sync(validate.c_str(), &output, nullptr, &validated, nullptr));
    EXPECT_EQ(validated, 0) << output;
    EXPECT_EQ(std::string(output ? output : ""), "") << "warnings or hints";
    g_free(output);
    EXPECT_EQ(invoke("background_settings", json::object()).value,
              (json{{"keepReceivingAlerts", true}, {"startAtLogin", true}}));

    ScriptResult off = invoke("set_background_settings", {{"keepReceivingAlerts", true}, {"startAtLogin", false}});
    ASSERT_TRUE(off.ok) << off.error;
    EXPECT_FALSE(g_file_test(autostart_entry_file().c_str(), G_FILE_TEST_EXISTS)) << "the entry stayed";
    g_action_group_activate_action(G_ACTION_GROUP(G_APPLICATION(app_.get())), "quit", nullptr);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(BackgroundApplication, AStartInTheBackgroundShowsNoWindowAndBringsAlerts) {
  // A first run signs in and keeps alerts, as the user would before choosing "Start at login".
  ASSERT_EQ(run_with([&] {
              sign_in();
              keep_receiving_alerts(true);
              g_action_group_activate_action(G_ACTION_GROUP(G_APPLICATION(app_.get())), "quit", nullptr);
            }),
            0);
  end_application();
  // The first run's live connection must be gone, so that only the hidden start's can count.
  ASSERT_TRUE(spin_until([&] { return sandbox_->connections(kCitizenPhone) == 0; }, 10000));
  make_application();

  RecordingNotificationServer notifications;
  ASSERT_TRUE(notifications.holds_name());
  bool ever_shown = false;
  const int status = run_with(
      [&] {
        ASSERT_NE(main(), nullptr) << "the page was not loaded";
        g_signal_connect(main(), "show", G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                         &ever_shown);
        EXPECT_FALSE(shown());
        ASSERT_TRUE(spin_until([&] { return sandbox_->connections(kCitizenPhone) > 0; }, 30000))
            << "the hidden page did not restore the session and open the live channel";
        HttpReply pushed = sandbox_->push({{"user", kCitizenPhone},
                                           {"event", "alert.created"},
                                           {"payload", {{"title", "Flood warning"}, {"body", "Nairobi County"}}}});
        ASSERT_EQ(pushed.status, 200u) << pushed.body;
        ASSERT_TRUE(spin_until([&] { return find(notifications, "Flood warning") != nullptr; }, 10000))
            << "no desktop notification from the hidden start";
        EXPECT_FALSE(screens_mounted());
        EXPECT_FALSE(ever_shown) << "a window was shown";
        g_action_group_activate_action(G_ACTION_GROUP(G_APPLICATION(app_.get())), "quit", nullptr);
      },
      60000, true);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(ever_shown);
}

}  // namespace
}  // namespace velmora::testing
