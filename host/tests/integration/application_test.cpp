// The application in this process, as the session bus and the keyboard reach it:
// its exported `report` action, and Ctrl+Q.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "application.hpp"
#include "host_fixture.hpp"
#include "core/process_tree.hpp"

namespace velmora::testing {
namespace {

class RunningApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.reset(velmora_application_new());
    g_object_add_weak_pointer(G_OBJECT(G_APPLICATION(app_.get())), reinterpret_cast<gpointer*>(&alive_));
    alive_ = G_APPLICATION(app_.get());
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) << (error ? error->message : "");
    ASSERT_FALSE(g_application_get_is_remote(G_APPLICATION(app_.get()))) << "another instance owns the name";
    ASSERT_NE(velmora_application_get_router(app_.get()), nullptr) << "startup did not build the host";
  }

  VelmoraMainWindow* main() const { return velmora_application_get_window(app_.get()); }
  WebKitWebView* view() const { return velmora_main_window_get_view(main()); }

  // What the launcher does for "Report an emergency": the action, over D-Bus, from another connection.
  void activate_action_over_dbus(const char* action) {
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(address, nullptr) << error->message;
    g_autoptr(GDBusConnection) launcher = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(launcher, nullptr) << error->message;
    bool answered = false;
    g_dbus_connection_call(launcher, "com.velmora.desktop", "/com/velmora/desktop", "org.freedesktop.Application",
                           "ActivateAction", g_variant_new("(sava{sv})", action, nullptr, nullptr), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer flag) {
                             g_autoptr(GVariant) reply =
                                 g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                             *static_cast<bool*>(flag) = reply != nullptr;
                           },
                           &answered);
    ASSERT_TRUE(spin_until([&] { return answered; }, 5000)) << "the action was not answered over D-Bus";
  }

  void TearDown() override {
    // What g_application_run does as it ends, which this test drives by hand: the toolkit lets go then.
    if (velmora_application_get_router(app_.get()) != nullptr) g_signal_emit_by_name(G_APPLICATION(app_.get()), "shutdown");
    app_.reset();
    // The next test registers the same name in this process: this one must be gone from the bus.
    EXPECT_TRUE(spin_until([&] { return alive_ == nullptr; }, 2000)) << "the application outlived its owner";
  }

  ApplicationPtr app_;
  GApplication* alive_ = nullptr;
};

// Every address the view shows, fragments included.
void record_addresses(WebKitWebView* view, std::vector<std::string>* seen) {
  g_signal_connect(view, "notify::uri", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer list) {
                     const char* uri = webkit_web_view_get_uri(v);
                     static_cast<std::vector<std::string>*>(list)->push_back(uri ? uri : "");
                   }),
                   seen);
}

TEST_F(RunningApplication, TheReportActionOpensTheAppOnTheReportFormAndLaterBringsItThere) {
  // Not open yet: the action opens the window on the report form.
  ASSERT_EQ(main(), nullptr);
  activate_action_over_dbus("report");
  ASSERT_TRUE(spin_until([&] { return main() != nullptr && view() != nullptr; }));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(GTK_WINDOW(main()))));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view())).substr(std::string(page_document_uri()).size()),
            "#/report");

  // Open on another screen: the same window moves to the form, the document stays.
  std::vector<std::string> seen;
  record_addresses(view(), &seen);
  webkit_web_view_load_uri(view(), (page_document_uri() + "#/alerts").c_str());
  ASSERT_TRUE(spin_until([&] { return !seen.empty(); }));
  GtkWindow* window = GTK_WINDOW(main());
  seen.clear();
  activate_action_over_dbus("report");
  ASSERT_TRUE(spin_until([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0], page_document_uri() + "#/report");
  EXPECT_EQ(GTK_WINDOW(main()), window) << "a second window";
  EXPECT_EQ(g_list_length(gtk_application_get_windows(GTK_APPLICATION(G_APPLICATION(app_.get())))), 1u);
}

// The window's web process killed as a crash would, and what the window shows.
class CrashedApplication : public RunningApplication {
 protected:
  void SetUp() override {
    RunningApplication::SetUp();
    g_application_activate(G_APPLICATION(app_.get()));
    ASSERT_TRUE(spin_until([&] { return main() != nullptr && page_answers(); }, 20000)) << "the page did not load";
    // The address each document is loaded at, before the page's own router may move on from it
    // (a page without a session goes on to the sign-in screen).
    g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer last) {
                       if (event != WEBKIT_LOAD_COMMITTED) return;
                       const char* uri = webkit_web_view_get_uri(view);
                       *static_cast<std::string*>(last) = uri ? uri : "";
                     }),
                     &last_loaded_);
  }

  void crash() {
    // The one before a crash, or a previous test's, can take a moment to go on a loaded machine.
    std::vector<pid_t> web;
    ASSERT_TRUE(spin_until([&] { return (web = descendants_named(getpid(), "WebKitWebProces")).size() == 1u; }, 10000))
        << web.size() << " web processes";
    for (pid_t pid : web) kill(pid, SIGKILL);
  }

  bool page_answers() { return run_in_view(view(), "return location.origin;", 2000).value == "velmora://localhost"; }

  std::string shown() {
    const char* name = gtk_stack_get_visible_child_name(GTK_STACK(gtk_bin_get_child(GTK_BIN(GTK_WINDOW(main())))));
    return name != nullptr ? name : "";
  }

  // The address the document was last loaded at, fragment included, once its page answers again.
  std::string address_when_loaded() {
    if (!spin_until([&] { return page_answers(); }, 15000)) return "(no page)";
    return last_loaded_;
  }

  std::string last_loaded_;
};

TEST_F(CrashedApplication, TheReportActionEndsOnTheReportFormAfterTheThirdCrash) {
  // Three crashes within a minute: the message, and no reload of its own.
  crash();
  ASSERT_TRUE(spin_until([&] { return page_answers(); }, 10000));
  crash();
  ASSERT_TRUE(spin_until([&] { return page_answers(); }, 10000));
  crash();
  ASSERT_TRUE(spin_until([&] { return shown() == "crashed"; }, 5000));

  activate_action_over_dbus("report");
  ASSERT_TRUE(spin_until([&] { return shown() == "page"; }, 5000)) << "the crash message stayed";
  EXPECT_EQ(address_when_loaded(), page_document_uri() + "#/report");
  EXPECT_EQ(shown(), "page");
}

TEST_F(CrashedApplication, AReloadWaitingForItsDelayLoadsTheNewestRouteAskedFor) {
  std::vector<std::string> seen;
  record_addresses(view(), &seen);
  crash();
  // Within the first reload's delay of 1 s: the report form, then the alerts, asked for.
  spin_for(200);
  activate_action_over_dbus("report");
  velmora_main_window_show_route(main(), "#/alerts");
  spin_for(1500);  // past the delay, so no reload still waits
  EXPECT_EQ(address_when_loaded(), page_document_uri() + "#/alerts");
  EXPECT_EQ(shown(), "page");
  // The document was loaded at the newest route, never at the start page on the way.
  for (const std::string& address : seen) EXPECT_NE(address, page_document_uri());
}

TEST_F(RunningApplication, CtrlQQuitsEvenWhileATextFieldHasFocus) {
  g_application_activate(G_APPLICATION(app_.get()));
  ASSERT_TRUE(spin_until([&] { return main() != nullptr; }));
  bool loaded = false;
  g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &loaded);
  ASSERT_TRUE(spin_until([&] { return loaded; }, 20000));
  gtk_window_present(GTK_WINDOW(main()));
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  auto in_page = [&](const char* script) {
    return run_in_view(view(), script);
  };
  ScriptResult focused = in_page(
      "for (let i = 0; i < 300 && !document.getElementById('signin-identifier'); i++)"
      "  await new Promise(r => setTimeout(r, 20));"
      "const field = document.getElementById('signin-identifier'); field.focus();"
      "return document.activeElement === field;");
  ASSERT_TRUE(focused.ok) << focused.error;
  ASSERT_EQ(focused.value, true);

  // The premise: keys sent this way reach the focused field.
  press_key(GTK_WINDOW(main()), GDK_KEY_7, static_cast<GdkModifierType>(0));
  ASSERT_TRUE(spin_until([&] { return in_page("return document.getElementById('signin-identifier').value;").value == "7"; }))
      << in_page("return document.getElementById('signin-identifier').value;").value;

  press_key(GTK_WINDOW(main()), GDK_KEY_q, GDK_CONTROL_MASK);
  EXPECT_TRUE(spin_until([&] { return main() == nullptr; }, 5000)) << "the window is still open";
  EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(G_APPLICATION(app_.get()))), nullptr);
}

}  // namespace
}  // namespace velmora::testing
