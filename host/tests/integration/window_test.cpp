/*
 * Integration tests of the host's window, run in the test process through HostFixture against GTK
 * and WebKit. They cover the window's size, title and keys, text scaling, the embedded origin, the
 * notification bridge against a RecordingNotificationServer on the session bus, message dialogs,
 * outside links, the remembered window state and recovery from a crashed web process. Most tests
 * drive the page with `run` scripts and then turn the main loop with `spin_until` until GTK, the
 * notification server or the page shows the effect, since each of these answers asynchronously.
 * The queue tests read their bounds from kSlowNotificationServerMs, kMaxWaitingPlainNotifications
 * and kMaxWaitingGraveNotifications.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "browser_stub.hpp"
#include "host_fixture.hpp"
#include "notifications.hpp"
#include "core/process_tree.hpp"
#include "startup_ids.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Adds nothing to HostFixture; it only gives the window tests their own fixture name.
class HostWindow : public HostFixture {};

TEST_F(HostWindow, OpensAt1280By800TitledAndNeverSmallerThan960By640) {
  EXPECT_STREQ(gtk_window_get_title(window()), "VELMORA");
  EXPECT_TRUE(gtk_window_get_resizable(window()));
  EXPECT_TRUE(gtk_window_get_decorated(window()));
  int width = 0, height = 0;
  gtk_window_get_size(window(), &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  EXPECT_NE(gtk_window_get_icon(window()), nullptr);

  // Asks for less than the minimum. After the main loop has run, the window must still be at least
  // 960 by 640.
  gtk_window_resize(window(), 400, 300);
  spin_for(300);
  gtk_window_get_size(window(), &width, &height);
  EXPECT_GE(width, 960);
  EXPECT_GE(height, 640);
}

TEST_F(HostWindow, IsNamedAsThePageNamesItsDocument) {
  // Covers a dash, an issue-style name and Swahili. Each title must reach the GTK window within 5
  // seconds of the page setting it.
  for (const char* title : {"Dispatch — VELMORA", "VEL-11 — VELMORA", "Utumaji — VELMORA"}) {
    ScriptResult set = run("document.title = " + json(title).dump() + "; return true;");
    ASSERT_TRUE(set.ok) << set.error;
    EXPECT_TRUE(spin_until([&] { return g_strcmp0(gtk_window_get_title(window()), title) == 0; }, 5000))
        << "the window is titled \"" << gtk_window_get_title(window()) << "\", not \"" << title << "\"";
  }
  // A document without a title leaves the product's name.
  ASSERT_TRUE(run("document.title = ''; return true;").ok);
  EXPECT_TRUE(spin_until([&] { return g_strcmp0(gtk_window_get_title(window()), "VELMORA") == 0; }, 5000))
      << gtk_window_get_title(window());
}

// The host's zoom shortcuts must change nothing, while Ctrl+0 (and keypad 0) must reach the page's
// keydown listener.
TEST_F(HostWindow, ZoomKeysStopAtTheHostAndCtrl0ReachesThePage) {
  // Key events need a keyboard to come from; the headless compositor of the Wayland runs has none.
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  if (seat == nullptr || gdk_seat_get_keyboard(seat) == nullptr) GTEST_SKIP() << "this display has no keyboard";
  gtk_window_present(window());
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  ScriptResult listening = run(
      "window.__keys = [];"
      "document.addEventListener('keydown', (e) => { if (e.ctrlKey) window.__keys.push(e.key); });"
      "return true;");
  ASSERT_TRUE(listening.ok) << listening.error;
  struct Case {
    guint keyval;
    const char* key;  // as the page reads it, or null when the host keeps it
  };
  const Case cases[] = {
      {GDK_KEY_0, "0"},  // the page's own shortcut (its last sidebar entry)
      {GDK_KEY_KP_0, "0"},
      {GDK_KEY_plus, nullptr},
      {GDK_KEY_equal, nullptr},
      {GDK_KEY_minus, nullptr},
      {GDK_KEY_KP_Add, nullptr},
      {GDK_KEY_KP_Subtract, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gdk_keyval_name(c.keyval));
    // Clears what the previous key left, so each case sees only its own key.
    run("window.__keys = []; return true;");
    press_key(window(), c.keyval, GDK_CONTROL_MASK);
    // A key the page gets arrives within a moment; one it must not get is given the same moment.
    spin_until([&] { return !run("return window.__keys;").value.empty(); }, c.key ? 5000 : 500);
    const json keys = run("return window.__keys;").value;
    EXPECT_EQ(keys, c.key ? json::array({c.key}) : json::array()) << keys.dump();
    // Checked after every key, so no case may change the zoom, whether or not the page saw the
    // key.
    EXPECT_EQ(webkit_web_view_get_zoom_level(view()), 1.0);
  }
}

// GNOME's "Large Text" sets the text scaling factor, which reaches the toolkit as gtk-xft-dpi.
TEST_F(HostWindow, DrawsThePageLargerWithTheDesktopsLargerText) {
  GtkSettings* settings = gtk_settings_get_default();
  gint normal_dpi = 0;
  g_object_get(settings, "gtk-xft-dpi", &normal_dpi, nullptr);
  // gtk-xft-dpi counts in 1024ths of a dot per inch, so 96 × 1024 = 98304 is a scaling factor of
  // 1. Any other starting value would throw off the factors below.
  ASSERT_EQ(normal_dpi, 96 * 1024) << "the session's text scaling factor is not 1";
  // Puts the session's DPI back when the test ends, even after a failed assertion returns early.
  struct Restore {
    GtkSettings* settings;
    gint dpi;
    ~Restore() { g_object_set(settings, "gtk-xft-dpi", dpi, nullptr); }
  } restore{settings, normal_dpi};
  auto css_width = [&] { return run("return innerWidth;").value.get<double>(); };
  const double normal = css_width();
  for (double factor : {1.25, 1.5}) {
    SCOPED_TRACE(factor);
    // For 1.5 this sets 147456.
    g_object_set(settings, "gtk-xft-dpi", static_cast<gint>(96 * 1024 * factor), nullptr);
    // The same window holds fewer CSS pixels: everything the page draws, text first, is larger.
    EXPECT_TRUE(spin_until([&] { return std::abs(css_width() * factor - normal) <= 1.5; }, 5000))
        << css_width() << " CSS pixels wide, " << normal << " at 1";
  }
}

TEST_F(HostWindow, ShowsTheEmbeddedDocumentUnderItsOwnOrigin) {
  // Waits up to 200 × 10 ms for the page's root element to get children, so `mounted` reflects a
  // finished mount.
  ScriptResult page = run(
      "for (let i = 0; i < 200 && !document.getElementById('root').childElementCount; i++)"
      "  await new Promise(r => setTimeout(r, 10));"
      "return { title: document.title, origin: location.origin, lang: document.documentElement.lang,"
      " mounted: document.getElementById('root').childElementCount > 0,"
      " bridge: typeof window.__VELMORA_HOST__.invoke };");
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_EQ(page.value["title"], "VELMORA");
  EXPECT_EQ(page.value["origin"], "velmora://localhost");
  EXPECT_EQ(page.value["lang"], "en");
  EXPECT_EQ(page.value["mounted"], true);
  EXPECT_EQ(page.value["bridge"], "function");
}

// The page's Notification API must be granted from the start and must send through the desktop
// notification server on the bus.
TEST_F(HostWindow, NotificationInterfaceReachesTheDesktopNotificationServer) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  // Permission may become granted a little after the page loads, so it is polled for up to 100 ×
  // 20 ms.
  ScriptResult permission = run(
      "for (let i = 0; i < 100 && Notification.permission !== 'granted'; i++) await new Promise(r => setTimeout(r, 20));"
      "return Notification.permission;");
  ASSERT_TRUE(permission.ok) << permission.error;
  EXPECT_EQ(permission.value, "granted");

  // The page must not be able to change its own permission: the assignment must fail with exactly
  // this error.
  ScriptResult assign = run("Notification.permission = 'denied'; return Notification.permission;");
  EXPECT_FALSE(assign.ok);
  EXPECT_EQ(assign.error, "Readonly property");

  ASSERT_TRUE(run("new Notification('A', { body: 'B' }); return null;").ok);
  ASSERT_TRUE(spin_until([&] { return !server.received().empty(); }));
  EXPECT_EQ(server.received()[0].summary, "A");
  EXPECT_EQ(server.received()[0].body, "B");
  // The executable's fixed name, whatever file this process runs from (this test's own executable, or a
  // copy deleted while it runs, below).
  EXPECT_EQ(server.received()[0].app_name, "velmora-desktop");
  EXPECT_EQ(server.received()[0].app_icon, "velmora-desktop");

  // Asking again must resolve to granted without any prompt, and must leave the permission
  // unchanged.
  ScriptResult requested = run("return [await Notification.requestPermission(), Notification.permission];");
  ASSERT_TRUE(requested.ok) << requested.error;
  EXPECT_EQ(requested.value, json({"granted", "granted"}));
}

// As after an upgrade while the app runs: the file the process was started from is gone.
TEST(ReplacedExecutable, NotificationsStillCarryTheAppsOwnName) {
  // Copies this very test executable under the name velmora-desktop and runs only the notification
  // test from the copy. The copy and its folder are removed right after the spawn. An exit status
  // of 0 means that test passed while its file was gone.
  g_autofree gchar* self_path = g_file_read_link("/proc/self/exe", nullptr);
  ASSERT_NE(self_path, nullptr);
  g_autofree gchar* folder = g_dir_make_tmp("velmora-upgrade-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  g_autofree gchar* copy = g_build_filename(folder, "velmora-desktop", nullptr);
  g_autoptr(GFile) from = g_file_new_for_path(self_path);
  g_autoptr(GFile) to = g_file_new_for_path(copy);
  ASSERT_TRUE(g_file_copy(from, to, G_FILE_COPY_NONE, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(g_chmod(copy, 0755), 0);
  const gchar* argv[] = {copy, "--gtest_filter=HostWindow.NotificationInterfaceReachesTheDesktopNotificationServer",
                         nullptr};
  GPid child = 0;
  ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                            &child, nullptr));
  // Gone before the child has even set up its toolkit.
  ASSERT_EQ(g_unlink(copy), 0);
  ASSERT_EQ(g_rmdir(folder), 0);
  int status = -1;
  // Up to 60 seconds for the child to finish. WNOHANG keeps the main loop turning while it waits.
  ASSERT_TRUE(spin_until([&] { return waitpid(child, &status, WNOHANG) == child; }, 60000));
  g_spawn_close_pid(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run from the deleted copy failed: " << status;
}

TEST_F(HostWindow, RefusedCommandsRejectAndTheHostKeepsAnswering) {
  // Each refusal must come back as a rejected call with exactly this error text. A well-formed
  // command afterwards must still be answered.
  ScriptResult refused = invoke("plugin:shell|open", {{"path", "https://example.org"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Command plugin:shell|open not allowed by ACL");
  ScriptResult unknown = invoke("format_disk", json::object());
  EXPECT_EQ(unknown.error, "Command format_disk not found");
  ScriptResult bad_args = invoke("plugin:dialog|message", json::object());
  EXPECT_EQ(bad_args.error,
            "invalid args `message` for command `message`: command message missing required key message");
  ScriptResult after = invoke("plugin:notification|is_permission_granted", json::object());
  ASSERT_TRUE(after.ok) << after.error;
  EXPECT_EQ(after.value, true);
}

// Views and content managers kept alive by others must not keep calling into a destroyed window.
TEST_F(HostWindow, DestroyingTheWindowDisconnectsItsHandlers) {
  VelmoraMainWindow* main = main_window();
  // Held past the window's end, as the engine may hold them.
  g_autoptr(WebKitWebView) held_view = WEBKIT_WEB_VIEW(g_object_ref(view()));
  g_autoptr(WebKitUserContentManager) held_messages =
      WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view())));
  auto handlers_of_window = [&](gpointer instance) {
    // Counts any handler on `instance` whose user data is the main window object; the result is a
    // handler id, or 0 when none is left.
    return g_signal_handler_find(instance, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, main);
  };
  // The bridge's channel, whatever it hands its handler.
  auto channel_handlers = [&] {
    // Matches on the signal alone, since the handler's user data need not be the window.
    return g_signal_handler_find(held_messages, G_SIGNAL_MATCH_ID, g_signal_lookup("script-message-with-reply-received",
                                                                                 WEBKIT_TYPE_USER_CONTENT_MANAGER),
                                 0, nullptr, nullptr, nullptr);
  };
  ASSERT_NE(handlers_of_window(held_view), 0u);
  ASSERT_NE(channel_handlers(), 0u);

  // After destruction, `main_window()` must be null and neither object may still hold a handler.
  gtk_widget_destroy(GTK_WIDGET(window()));
  EXPECT_EQ(main_window(), nullptr);
  EXPECT_EQ(handlers_of_window(held_view), 0u);
  EXPECT_EQ(channel_handlers(), 0u);
}

// Closes the window and opens a new one over the same data, so that tests can check what the
// window state file carries from one run to the next.
class RememberingWindow : public HostFixture {
 protected:
  // Closes the window and opens a new one, as a new run would; with `file` as the state file, if given.
  void reopen(const char* file = nullptr) {
    // The old window is torn down first, so its state is saved before any replacement file is
    // written. `load` then starts the new window, which reads the file.
    HostFixture::TearDown();
    if (file != nullptr) {
      ASSERT_TRUE(g_file_set_contents(window_state_file().c_str(), file, -1, nullptr));
    }
    load(embedded_bundle());
  }
  // Gives a resize 300 ms of main-loop time to take effect before the size is read.
  std::pair<int, int> size_when_settled() {
    spin_for(300);
    int width = 0, height = 0;
    gtk_window_get_size(window(), &width, &height);
    return {width, height};
  }
};

TEST_F(RememberingWindow, ReopensAtTheSizeItWasClosedAtNeverBelowTheMinimum) {
  // A stale state file from an earlier run would break this test, so it starts by checking the
  // defaults.
  ASSERT_EQ(size_when_settled(), std::make_pair(1280, 800)) << "not a first run";
  gtk_window_resize(window(), 1100, 700);
  ASSERT_EQ(size_when_settled(), std::make_pair(1100, 700));
  reopen();
  EXPECT_EQ(size_when_settled(), std::make_pair(1100, 700));
  g_autofree gchar* kept = nullptr;
  ASSERT_TRUE(g_file_get_contents(window_state_file().c_str(), &kept, nullptr, nullptr));
  // The file must hold exactly these three keys, so extra or renamed keys fail.
  EXPECT_EQ(json::parse(kept), json({{"width", 1100}, {"height", 700}, {"maximized", false}}));

  struct Case {
    const char* file;
    std::pair<int, int> size;
  };
  // A size below the minimum is raised to 960 by 640. A binary file and a JSON object without the
  // expected keys both fall back to the default of 1280 by 800.
  for (Case c : {Case{R"({"width":400,"height":300,"maximized":false})", {960, 640}},
                 Case{"\x89PNG not a state file", {1280, 800}},
                 Case{R"({"window":{"w":1100}})", {1280, 800}}}) {
    SCOPED_TRACE(c.file);
    reopen(c.file);
    EXPECT_EQ(size_when_settled(), c.size);
  }
}

// Opens a new window as a new run would, while a watchdog thread stands by: a start-up that
// still waits after 5 s is let go by a writer on the FIFO at `path` (and reported), and one that
// grows its memory by more than 512 MiB ends the test before it takes the machine's.
bool start_waited(const std::function<void()>& load, const std::string& path) {
  std::atomic<bool> started{false}, waited{false};
  std::thread watchdog([&] {
    // The second field of /proc/self/statm is resident pages. For example, 131072 pages × 4096
    // bytes ÷ 2^20 = 512 MiB.
    auto resident_mib = [] {
      long pages = 0, resident = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
      }
      return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
    };
    const long before = resident_mib();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Checks every 10 ms until start-up ends or 5 seconds pass. Memory growth over 512 MiB aborts
    // the whole process, since a test failure would come too late.
    while (!started && std::chrono::steady_clock::now() < deadline) {
      if (resident_mib() - before > 512) {
        std::fprintf(stderr, "start-up read the state path without bound\n");
        std::abort();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (started) return;
    // For a FIFO, opening for writing without blocking fails unless a reader is waiting; success
    // is what lets a blocked reading open return. For the /dev/zero link, the open simply
    // succeeds, and a start-up still busy after 5 seconds counts as waited.
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds only with a reader waiting
    if (writer >= 0) {
      waited = true;
      close(writer);
    }
  });
  // Runs on the test's thread, which owns GTK. The watchdog only reads /proc and opens the path.
  load();
  started = true;
  // Joined before returning, because the watchdog holds references to this frame's locals.
  watchdog.join();
  return waited;
}

TEST_F(RememberingWindow, IgnoresAFifoOrALinkToADeviceAtItsPathWithoutWaiting) {
  const std::string path = window_state_file();
  g_autofree gchar* folder = g_path_get_dirname(path.c_str());
  struct Case {
    const char* what;
    std::function<int()> make;
  };
  for (const Case& c : {Case{"a FIFO", [&] { return mkfifo(path.c_str(), 0600); }},
                        Case{"a link to /dev/zero", [&] { return symlink("/dev/zero", path.c_str()); }}}) {
    SCOPED_TRACE(c.what);
    HostFixture::TearDown();
    ASSERT_EQ(g_mkdir_with_parents(folder, 0700), 0);
    // Removes whatever the previous case left at the path, since `mkfifo` and `symlink` fail on an
    // existing name.
    g_remove(path.c_str());
    ASSERT_EQ(c.make(), 0) << g_strerror(errno);
    EXPECT_FALSE(start_waited([&] { load(embedded_bundle()); }, path)) << "start-up waited on the state path";
    // Neither kind of file may be taken as a state file, so the window opens at its default size.
    EXPECT_EQ(size_when_settled(), std::make_pair(1280, 800));
  }
}

// Polls the toplevels, with spin_until's default timeout, for a visible message dialog. If several
// are visible the last one listed wins; null comes back if none appears.
GtkDialog* open_message_dialog() {
  GtkDialog* found = nullptr;
  spin_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_DIALOG(item->data);
      }
    }
    // Frees only the list. GTK's toplevel list holds no references of its own.
    g_list_free(windows);
    return found != nullptr;
  });
  return found;
}

// Three notifications: two share a tag, and the last of them requires interaction.
TEST_F(HostWindow, NotificationsCarryTheAppsEntryTheirUrgencyAndReplaceByTag) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  ASSERT_TRUE(run("new Notification('Fire reported', { body: 'first', tag: 'incident-7' });"
                  "new Notification('Other', { body: 'untagged' });"
                  "new Notification('Fire spreading', { body: 'second', tag: 'incident-7', requireInteraction: true });"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 3; }));
  const auto& sent = server.received();
  for (const auto& notification : sent) {
    SCOPED_TRACE(notification.summary);
    EXPECT_EQ(notification.desktop_entry, "com.velmora.desktop");
    // Every notification offers the default action, labelled Open, so a click on it reaches the
    // host.
    EXPECT_EQ(notification.actions, std::vector<std::string>({"default", "Open"}));
  }
  // An untagged or first-of-its-tag notification replaces nothing (id 0). It has normal urgency 1,
  // no sound, and lets the server choose its timeout (-1).
  EXPECT_EQ(sent[0].replaces_id, 0u);
  EXPECT_EQ(sent[0].urgency, 1);
  EXPECT_EQ(sent[0].sound_name, "");
  EXPECT_EQ(sent[0].expire_timeout, -1);
  EXPECT_EQ(sent[1].replaces_id, 0u);
  // The same tag replaces the earlier one; requireInteraction makes it critical, with the alert sound, and it stays.
  EXPECT_EQ(sent[2].replaces_id, sent[0].id);
  EXPECT_EQ(sent[2].urgency, 2);
  EXPECT_EQ(sent[2].sound_name, "dialog-warning");
  EXPECT_EQ(sent[2].expire_timeout, 0);
  EXPECT_EQ(sent[2].summary, "Fire spreading");
}

// A click on the server's notification must bring the host window forward and fire the page's
// click event on the right object.
TEST_F(HostWindow, ClickingANotificationBringsTheWindowForwardAndFiresItsClickEvent) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  ASSERT_TRUE(run("window.__clicks = [];"
                  "const first = new Notification('First', { body: 'a' });"
                  "const second = new Notification('Second', { body: 'b' });"
                  "second.onclick = (e) => window.__clicks.push('onclick ' + e.type + ' ' + (e.target === second));"
                  "second.addEventListener('click', () => window.__clicks.push('listener'));"
                  "first.addEventListener('click', () => window.__clicks.push('first'));"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 2; }));
  // Another window has the focus, as when the user works elsewhere. A Wayland compositor moves the
  // focus only with an activation token, which no launcher hands out here, so there only the click
  // itself is checked.
  const bool focus_can_move = !is_wayland_display();
  GtkWidget* elsewhere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (focus_can_move) {
    gtk_widget_show(elsewhere);
    gtk_window_present(GTK_WINDOW(elsewhere));
    ASSERT_TRUE(
        spin_until([&] { return gtk_window_is_active(GTK_WINDOW(elsewhere)) && !gtk_window_is_active(window()); }));
  }

  // Invokes the default action on the second notification only; the first's listener must stay
  // silent.
  server.invoke_action(server.received()[1].id, "default");
  if (focus_can_move) {
    ASSERT_TRUE(spin_until([&] { return gtk_window_is_active(window()); })) << "the window was not brought forward";
  }
  ScriptResult clicks = run(
      "for (let i = 0; i < 100 && window.__clicks.length < 2; i++) await new Promise(r => setTimeout(r, 10));"
      "return window.__clicks;");
  // The onclick handler runs before the added listener, and it sees a click event whose target is
  // the same object.
  EXPECT_EQ(clicks.value, json({"onclick click true", "listener"}));
  // A button other than the default action, or an id the page never made, clicks nothing.
  server.invoke_action(server.received()[0].id, "dismiss");
  server.invoke_action(999, "default");
  spin_for(200);
  EXPECT_EQ(run("return window.__clicks.length;").value, 2);
  gtk_widget_destroy(elsewhere);
}

// The token sent with the server's action must reach GTK as the window's startup id, for that
// window only and only once.
TEST_F(HostWindow, AClickPresentsTheWindowWithTheServersActivationToken) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  ASSERT_TRUE(run("window.__clicks = 0;"
                  "new Notification('Alert', { body: '' }).onclick = () => window.__clicks++;"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }));
  // Drops ids recorded earlier in the run, so only this click's ids are compared.
  startup_ids_given().clear();
  server.invoke_action(server.received()[0].id, "default", "velmora-activation-token-7");
  ASSERT_TRUE(spin_until([&] { return run("return window.__clicks;").value == 1; }, 3000));
  using Given = std::vector<std::pair<GtkWindow*, std::string>>;
  // Exactly one id is recorded, for the main window, carrying the server's token.
  EXPECT_EQ(startup_ids_given(), Given({{window(), "velmora-activation-token-7"}}));
  // A click without a token presents the window as before, and a token is used once.
  server.invoke_action(server.received()[0].id, "default");
  ASSERT_TRUE(spin_until([&] { return run("return window.__clicks;").value == 2; }, 3000));
  // A click without a token records no further id, so the earlier token is not reused.
  EXPECT_EQ(startup_ids_given().size(), 1u);
}

// The server keeps every call unanswered. The page's call and the main loop must still return at
// once.
TEST_F(HostWindow, ANotificationServerThatNeverAnswersHoldsUpNothing) {
  RecordingNotificationServer server(RecordingNotificationServer::Answers::Never);
  ASSERT_TRUE(server.holds_name());
  ScriptResult answered = run(
      "const start = performance.now();"
      "const answer = await window.__VELMORA_HOST__.invoke('plugin:notification|notify', { options: { title: 'T', body: 'B' } });"
      "const took = performance.now() - start;"
      "const before = performance.now(); for (let i = 0; i < 20; i++) new Notification('T' + i, { body: 'B' });"
      "const constructed = performance.now() - before;"
      "return { answer, took, constructed };");
  ASSERT_TRUE(answered.ok) << answered.error;
  // The premise: the call did reach a server, which is holding it unanswered.
  ASSERT_TRUE(spin_until([&] { return !server.received().empty(); }, 5000));
  // The notify call resolves with null without waiting for the server, and 20 constructions take
  // well under 200 ms.
  EXPECT_TRUE(answered.value["answer"].is_null());
  EXPECT_LT(answered.value["took"].get<double>(), 1000.0) << "notify waited for the desktop";
  EXPECT_LT(answered.value["constructed"].get<double>(), 200.0);
  // The main loop keeps serving while the server sits on the call.
  const auto started = g_get_monotonic_time();
  EXPECT_EQ(run("return 1 + 1;").value, 2);
  EXPECT_LT(g_get_monotonic_time() - started, G_USEC_PER_SEC);
  // The 20 later notifications wait behind the held call, so only one call reaches the server.
  EXPECT_EQ(server.received().size(), 1u) << "a second notification went out before the first was answered";
}

TEST_F(HostWindow, ABurstAgainstASlowServerKeepsItsOrderAndABoundedQueue) {
  RecordingNotificationServer server(RecordingNotificationServer::Answers::Never);
  ASSERT_TRUE(server.holds_name());
  // A first one finds the bus, so that the burst meets a sender that is ready.
  ASSERT_TRUE(run("new Notification('ready', { body: '' }); return null;").ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }, 5000));
  // Answers 'ready', so that 'n0' is sent at once and the other 99 queue behind it.
  server.answer_held();
  spin_for(100);
  ASSERT_TRUE(run("for (let i = 0; i < 100; i++) new Notification('n' + i, { body: '' }); return null;").ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 2; }, 5000));
  // The server sits on the call long enough to count as slow.
  spin_for(kSlowNotificationServerMs + 300);
  // One call at a time: each next one goes out only once the server answers.
  for (int round = 0; round < 200; ++round) {
    const std::size_t before = server.received().size();
    server.answer_held();
    if (!spin_until([&] { return server.received().size() > before; }, 300)) break;
  }
  std::vector<std::string> summaries;
  for (const auto& notification : server.received()) summaries.push_back(notification.summary);
  // The first went out at once; of the 99 that waited, the newest 32 were kept, in order.
  std::vector<std::string> expected{"ready", "n0"};
  // With a bound of 32 this appends n68 to n99.
  for (int i = 100 - static_cast<int>(kMaxWaitingPlainNotifications); i < 100; ++i) {
    expected.push_back("n" + std::to_string(i));
  }
  EXPECT_EQ(summaries, expected);
}

// With 'ready' held, a notification that requires interaction and bound + 5 plain ones are queued.
// The 5 oldest plain ones must be dropped, with an error event on each of their objects.
TEST_F(HostWindow, AFullQueueDropsTheOldestPlainOnesAndTellsTheirObjects) {
  RecordingNotificationServer server(RecordingNotificationServer::Answers::Never);
  ASSERT_TRUE(server.holds_name());
  // The first is held in flight; then one that must stay until the user acts, and more than fit after it.
  ASSERT_TRUE(run("new Notification('ready', { body: '' }); return null;").ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }, 5000));
  const int extra = 5;
  // With a bound of 32, plain is 37: n0 to n36.
  const int plain = static_cast<int>(kMaxWaitingPlainNotifications) + extra;
  ASSERT_TRUE(run("window.__errors = [];"
                  "const urgent = new Notification('urgent', { body: '', requireInteraction: true });"
                  "urgent.onerror = () => window.__errors.push('urgent');"
                  "for (let i = 0; i < " + std::to_string(plain) + "; i++) {"
                  "  const n = new Notification('n' + i, { body: '' });"
                  "  n.onerror = (e) => window.__errors.push(e.type + ' ' + n.title);"
                  "  n.title = 'n' + i;"
                  "}"
                  "return null;")
                  .ok);
  // Waits past the slow-server threshold, then answers held calls until ready, urgent and 32 plain
  // ones have arrived: 34 in all.
  spin_for(kSlowNotificationServerMs + 300);
  spin_until([&] {
    server.answer_held();
    return server.received().size() == 2 + kMaxWaitingPlainNotifications;
  });
  spin_for(200);
  std::vector<std::string> summaries;
  for (const auto& notification : server.received()) summaries.push_back(notification.summary);
  // The plain ones have a bound of their own: the grave one takes no plain one's place.
  std::vector<std::string> expected{"ready", "urgent"};
  std::vector<std::string> errors;
  // n0 to n4 are the dropped ones, and n5 to n36 are the ones sent.
  for (int i = 0; i < plain; ++i) (i < extra ? errors : expected).push_back("n" + std::to_string(i));
  EXPECT_EQ(summaries, expected);
  // Each dropped object heard an event of type "error", pushed as "error nX".
  for (std::string& error : errors) error = "error " + error;
  EXPECT_EQ(run("return window.__errors;").value, json(errors)) << "the dropped objects heard nothing";
}

// 40 notifications that require interaction queue behind a held one. None may be dropped silently:
// the overflow is folded into one summary.
TEST_F(HostWindow, GraveOnesAreNeverDroppedASlowServerGetsTheOldestSummedUp) {
  RecordingNotificationServer server(RecordingNotificationServer::Answers::Never);
  ASSERT_TRUE(server.holds_name());
  ASSERT_TRUE(run("new Notification('ready', { body: '' }); return null;").ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }, 5000));
  ASSERT_TRUE(run("window.__heard = [];"
                  "for (let i = 0; i < 40; i++) {"
                  "  const n = new Notification('g' + i, { body: '', requireInteraction: true });"
                  "  n.onerror = () => window.__heard.push('error g' + i);"
                  "  n.onclick = () => window.__heard.push('click g' + i);"
                  "}"
                  "return null;")
                  .ok);
  spin_for(kSlowNotificationServerMs + 300);
  spin_until([&] {
    server.answer_held();
    // With a bound of 32 the count is 33: ready, the summary and g9 to g39.
    return server.received().size() == 1 + kMaxWaitingGraveNotifications;
  });
  spin_for(300);
  // Releases the call still held after the last one arrived.
  server.answer_held();
  // 40 waited against a bound of 32: the oldest nine in one, the other 31 each on its own.
  std::vector<std::string> summaries;
  for (const auto& notification : server.received()) summaries.push_back(notification.summary);
  // 40 waiting against a bound of 32 leaves room for 31 on their own plus one summary, so the
  // oldest 9 (g0 to g8) are summed up.
  std::vector<std::string> expected{"ready", "9 more urgent alerts — open VELMORA"};
  for (int i = 9; i < 40; ++i) expected.push_back("g" + std::to_string(i));
  EXPECT_EQ(summaries, expected);
  const auto& summary = server.received()[1];
  EXPECT_EQ(summary.urgency, 2);
  EXPECT_EQ(summary.expire_timeout, 0);
  EXPECT_EQ(summary.actions, std::vector<std::string>({"default", "Open"}));
  // A click on the summary opens the app; it is no single object's click.
  server.invoke_action(summary.id, "default");
  spin_for(300);
  // No object's error or click handler may fire, neither for the summed-up ones nor through the
  // summary's click.
  EXPECT_EQ(run("return window.__heard;").value, json::array()) << "a grave notification was dropped or mis-clicked";
}

// A server that answers each call must receive all 100, plain and interaction-requiring alike, in
// the order made and without any error events.
TEST_F(HostWindow, AServerThatAnswersKeepsUpWithABurst) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  ASSERT_TRUE(run("window.__errors = 0;"
                  "for (let i = 0; i < 100; i++)"
                  "  new Notification('n' + i, { body: '', requireInteraction: i % 2 === 1 }).onerror = () => window.__errors++;"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 100; }, 20000))
      << "only " << server.received().size() << " of 100 reached the server";
  for (int i = 0; i < 100; ++i) EXPECT_EQ(server.received()[i].summary, "n" + std::to_string(i));
  EXPECT_EQ(run("return window.__errors;").value, 0);
}

// Ids are only meaningful to the server that issued them, so an action carrying an old id from a
// new server must not reach the page.
TEST_F(HostWindow, ARestartedNotificationServersIdsClickNothing) {
  auto first = std::make_unique<RecordingNotificationServer>();
  ASSERT_TRUE(first->holds_name());
  ASSERT_TRUE(run("window.__clicks = 0;"
                  "new Notification('First', { body: 'a' }).onclick = () => window.__clicks++;"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return first->received().size() == 1; }));
  const guint32 id = first->received()[0].id;
  // The premise: the id clicks while its server runs.
  first->invoke_action(id, "default");
  ASSERT_TRUE(spin_until([&] { return run("return window.__clicks;").value == 1; }, 3000));
  // Another server numbers from 1 again: the same id is now another application's notification.
  first.reset();
  RecordingNotificationServer second;
  ASSERT_TRUE(second.holds_name());
  // Gives the second server's name time to settle before the action is sent.
  spin_for(100);
  second.invoke_action(id, "default");
  spin_for(300);
  EXPECT_EQ(run("return window.__clicks;").value, 1) << "a click on another server's notification reached the page";
}

TEST_F(HostWindow, BodiesAreEscapedForAServerThatReadsMarkup) {
  const std::string typed = "Fire & smoke <b>near</b> the 2 > 1 road";
  struct Case {
    std::vector<std::string> capabilities;
    std::string body;
  };
  // Only a server that lists body-markup gets an escaped body, with &, < and > replaced. The
  // summary is sent unchanged in both cases.
  for (const Case& c : {Case{{"actions", "body"}, typed},
                        Case{{"actions", "body", "body-markup"},
                             "Fire &amp; smoke &lt;b&gt;near&lt;/b&gt; the 2 &gt; 1 road"}}) {
    SCOPED_TRACE(c.body);
    RecordingNotificationServer server(RecordingNotificationServer::Answers::Always, c.capabilities);
    ASSERT_TRUE(server.holds_name());
    ASSERT_TRUE(run("new Notification('A & <b>', { body: " + json(typed).dump() + " }); return null;").ok);
    ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }));
    EXPECT_EQ(server.received()[0].body, c.body);
    EXPECT_EQ(server.received()[0].summary, "A & <b>") << "the summary is plain text";
  }
}

// `window.confirm` returns a promise that settles only after the user closes the dialog. OK gives
// true, while Cancel and closing the dialog give false.
TEST_F(HostWindow, ConfirmAnswersAfterTheUserClosesTheDialog) {
  struct Case {
    GtkResponseType response;
    bool expected;
  };
  for (Case c : {Case{GTK_RESPONSE_OK, true}, Case{GTK_RESPONSE_CANCEL, false}, Case{GTK_RESPONSE_DELETE_EVENT, false}}) {
    ScriptResult started = run(
        "const answer = window.confirm('Send SOS?');"
        "window.__answer = undefined; answer.then(v => { window.__answer = v; });"
        "return answer instanceof Promise;");
    ASSERT_TRUE(started.ok) << started.error;
    EXPECT_EQ(started.value, true);
    GtkDialog* dialog = open_message_dialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog must belong to the main window.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window());
    EXPECT_EQ(run("return window.__answer === undefined;").value, true) << "answered before the user did";
    gtk_dialog_response(dialog, c.response);
    ScriptResult answer = run(
        "for (let i = 0; i < 100 && window.__answer === undefined; i++) await new Promise(r => setTimeout(r, 10));"
        "return window.__answer;");
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, c.expected);
  }
}

// Every message dialog currently shown, in GTK's toplevel order.
std::vector<GtkDialog*> visible_message_dialogs() {
  std::vector<GtkDialog*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found.push_back(GTK_DIALOG(item->data));
    }
  }
  g_list_free(windows);
  return found;
}

// A copy of the dialog's primary text, or an empty string when it has none.
std::string dialog_text(GtkDialog* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

// Three confirms and an alert are asked for at once; only one dialog may be visible at a time, in
// the order asked for.
TEST_F(HostWindow, DialogsComeOneAtATimeInTheOrderAskedFor) {
  ASSERT_TRUE(run("window.__answers = [];"
                  "for (const text of ['first', 'second', 'third'])"
                  "  window.confirm(text).then(v => window.__answers.push(text + ' ' + v));"
                  "window.alert('fourth'); return null;")
                  .ok);
  for (const char* text : {"first", "second", "third", "fourth"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(spin_until([] { return !visible_message_dialogs().empty(); }));
    // The 100 ms pause lets a second dialog appear too early, so the size check can catch it.
    spin_for(100);
    std::vector<GtkDialog*> shown = visible_message_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(dialog_text(shown[0]), text);
    // Cancelling the second must give 'second false'. The alert adds no answer to the list.
    gtk_dialog_response(shown[0], std::string(text) == "second" ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
    spin_for(50);
  }
  ScriptResult answers = run("return window.__answers;");
  EXPECT_EQ(answers.value, json({"first true", "second false", "third true"}));
}

TEST_F(HostWindow, ClosingTheWindowAnswersCancelForEveryDialogOpenOrWaiting) {
  std::vector<std::string> answers;
  for (const char* text : {"open", "waiting"}) {
    // Two dialog requests straight through the command router: the first is shown, the second
    // waits behind it. The callback records each button name.
    router().invoke("main", "plugin:dialog|message", {{"message", text}, {"buttons", "OkCancel"}},
                          [&](CommandOutcome outcome) { answers.push_back(outcome.value.get<std::string>()); });
  }
  ASSERT_TRUE(spin_until([] { return visible_message_dialogs().size() == 1; }));
  EXPECT_TRUE(answers.empty());
  gtk_widget_destroy(GTK_WIDGET(window()));
  spin_for(100);
  // Destroying the window must answer both, the shown and the waiting one, with Cancel, and close
  // every dialog.
  EXPECT_EQ(answers, std::vector<std::string>({"Cancel", "Cancel"}));
  EXPECT_TRUE(visible_message_dialogs().empty());
  app_.reset();
}

TEST_F(HostWindow, OutsideLinksOpenInTheBrowserAndTheViewStays) {
  // The page's own router moves within the document (its fragment); the document itself must stay.
  auto document = [&] {
    std::string uri = webkit_web_view_get_uri(view());
    // Keeps only the document part of the address, since the page's routing changes the fragment.
    return uri.substr(0, uri.find('#'));
  };
  const std::string before = document();
  // Links the user clicks: one for this view, one meant for a new window.
  ASSERT_TRUE(run("for (const [href, target, top] of [['https://www.openstreetmap.org/copyright', '', 0],"
                  "                                   ['https://example.org/new', '_blank', 100]]) {"
                  "  const a = document.createElement('a'); a.href = href; a.target = target; a.textContent = href;"
                  "  a.style.cssText = `position:fixed;left:0;top:${top}px;width:200px;height:60px;display:block;"
                  "z-index:99999;background:red`; document.body.appendChild(a); } return null;")
                  .ok);
  spin_for(200);
  // (50, 30) lies inside the first link's box (top 0, height 60), and (50, 130) inside the
  // second's (top 100, height 60).
  click_at(GTK_WIDGET(view()), 50, 30);
  ASSERT_TRUE(spin_until([] { return urls_opened_in_browser().size() == 1; }, 10000));
  EXPECT_EQ(urls_opened_in_browser()[0], "https://www.openstreetmap.org/copyright");
  click_at(GTK_WIDGET(view()), 50, 130);
  ASSERT_TRUE(spin_until([] { return urls_opened_in_browser().size() == 2; }, 10000));
  EXPECT_EQ(urls_opened_in_browser()[1], "https://example.org/new");

  // A script can neither take the view elsewhere nor open the browser or windows on its own.
  // (Later than a second after the test's own call, which the engine counts as the user's.)
  ASSERT_TRUE(run("setTimeout(() => { document.querySelector('a').click(); window.open('https://example.org/popup');"
                  "location.href = 'https://example.org/away'; window.__tried = true; }, 1500); return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return run("return window.__tried === true;").value == true; }, 5000));
  spin_for(500);
  // The script's link click, window.open and address change must add no browser URL and must leave
  // the document where it was.
  EXPECT_EQ(urls_opened_in_browser().size(), 2u);
  EXPECT_EQ(document(), before);
  EXPECT_EQ(run("return location.origin;").value, "velmora://localhost");
}

// The widget of `parent`'s tree (itself included) for which `match` holds.
GtkWidget* find_widget(GtkWidget* parent, const std::function<bool(GtkWidget*)>& match) {
  if (match(parent)) return parent;
  if (!GTK_IS_CONTAINER(parent)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
  for (GList* item = children; item != nullptr && found == nullptr; item = item->next) {
    found = find_widget(GTK_WIDGET(item->data), match);
  }
  g_list_free(children);
  return found;
}

// Adds load-start timestamps and addresses, the address at the moment of a crash, and a way to
// kill the view's web process.
class CrashingWebProcess : public HostWindow {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    HostWindow::SetUp();
    // Records only load starts: their time and the address the view has at that moment. The unary
    // + turns the capture-free lambda into a plain function pointer for G_CALLBACK.
    g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                       if (event != WEBKIT_LOAD_STARTED) return;
                       auto* self = static_cast<CrashingWebProcess*>(data);
                       self->loads_.push_back(Clock::now());
                       self->loaded_uris_.push_back(webkit_web_view_get_uri(view));
                     }),
                     this);
    g_signal_connect(view(), "web-process-terminated", G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
                       static_cast<CrashingWebProcess*>(data)->uri_at_crash_ = webkit_web_view_get_uri(view);
                     }),
                     this);
  }

  // Kills the view's web process as a crash would, and returns when.
  Clock::time_point crash() {
    // Linux keeps only the first 15 characters of a process name, hence the cut name. Exactly one
    // web process is expected under this process.
    std::vector<pid_t> web = descendants_named(getpid(), "WebKitWebProces");
    EXPECT_EQ(web.size(), 1u);
    for (pid_t pid : web) kill(pid, SIGKILL);
    return Clock::now();
  }

  // A 2-second limit, so a page that is still down fails quickly inside `spin_until`.
  bool page_answers() { return run("return location.origin;", 2000).value == "velmora://localhost"; }

  // The window's child is a stack whose visible child is named "page" or "crashed".
  const char* shown() { return gtk_stack_get_visible_child_name(GTK_STACK(gtk_bin_get_child(GTK_BIN(window())))); }

  std::vector<Clock::time_point> loads_;
  std::vector<std::string> loaded_uris_;  // as each load started
  std::string uri_at_crash_;              // the view's address when its web process ended
};

TEST_F(CrashingWebProcess, ReloadsLaterEachTimeThenShowsAMessageWithAButtonToTryAgain) {
  using std::chrono::milliseconds;
  // The first two crashes reload the page, after at least 1 second and then at least 2 seconds; 50
  // ms of slack covers clock steps.
  for (milliseconds least : {milliseconds(1000), milliseconds(2000)}) {
    SCOPED_TRACE(least.count());
    loads_.clear();
    Clock::time_point crashed = crash();
    ASSERT_TRUE(spin_until([&] { return !loads_.empty(); }, 10000)) << "the page was not loaded again";
    EXPECT_GE(loads_[0] - crashed, least - milliseconds(50));
    ASSERT_TRUE(spin_until([&] { return page_answers(); }, 10000));
    EXPECT_STREQ(shown(), "page");
  }

  // The third crash within a minute: no reload, a message instead.
  loads_.clear();
  crash();
  ASSERT_TRUE(spin_until([&] { return g_strcmp0(shown(), "crashed") == 0; }, 5000));
  // Waits longer than the last delay, to show that no reload comes after the message.
  spin_for(2500);
  EXPECT_TRUE(loads_.empty()) << "reloaded after the third crash";
  GtkWidget* panel = gtk_stack_get_visible_child(GTK_STACK(gtk_bin_get_child(GTK_BIN(window()))));
  for (const char* text : {"The page stopped working",
                           "It stopped three times within a minute, so VELMORA did not start it again on its own."}) {
    EXPECT_NE(find_widget(panel, [&](GtkWidget* w) { return GTK_IS_LABEL(w) && g_strcmp0(gtk_label_get_text(GTK_LABEL(w)), text) == 0; }),
              nullptr)
        << text;
  }
  GtkWidget* retry = find_widget(panel, [](GtkWidget* w) {
    return GTK_IS_BUTTON(w) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(w)), "Try again") == 0;
  });
  ASSERT_NE(retry, nullptr);
  // The retry button shows the page at once and loads it again.
  gtk_button_clicked(GTK_BUTTON(retry));
  EXPECT_STREQ(shown(), "page");
  ASSERT_TRUE(spin_until([&] { return page_answers(); }, 10000));
  ASSERT_TRUE(spin_until([&] { return run("return document.getElementById('root').childElementCount > 0;").value == true; }));
}

// A notification made before a crash belongs to the ended document. A click on it may only present
// the window and must not fire the next document's handler.
TEST_F(CrashingWebProcess, AClickOnANotificationOfACrashedDocumentOnlyPresentsTheWindow) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  auto clicks = [&] {
    return run("for (let i = 0; i < 30 && !window.__clicks.length; i++) await new Promise(r => setTimeout(r, 10));"
               "return window.__clicks;")
        .value;
  };
  ASSERT_TRUE(run("window.__clicks = [];"
                  "new Notification('Incident A', { body: '', requireInteraction: true }).onclick ="
                  "  () => window.__clicks.push('A');"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }));
  const guint32 incident_a = server.received()[0].id;
  // The premise: a move within the document keeps the reference.
  // (Signed out, the page's router then moves on to its sign-in route: another move within the document.)
  const std::string before = webkit_web_view_get_uri(view());
  // A route change within the document, which must keep the page's objects and their
  // notifications.
  velmora_main_window_show_route(main_window(), "#/incidents/7");
  ASSERT_TRUE(spin_until([&] { return before != webkit_web_view_get_uri(view()); }));
  spin_for(300);
  // `__clicks` still being an array shows that the document was not replaced.
  ASSERT_EQ(run("return Array.isArray(window.__clicks);").value, true) << "the document was replaced";
  server.invoke_action(incident_a, "default");
  ASSERT_EQ(clicks(), json({"A"}));

  crash();
  ASSERT_TRUE(spin_until([&] { return !loads_.empty() && page_answers(); }, 10000));
  ASSERT_TRUE(run("window.__clicks = [];"
                  "new Notification('Incident B', { body: '', requireInteraction: true }).onclick ="
                  "  () => window.__clicks.push('B');"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 2; }));
  // Another window has the focus (on X11; see ClickingANotificationBringsTheWindowForward...).
  const bool focus_can_move = !is_wayland_display();
  GtkWidget* elsewhere = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (focus_can_move) {
    gtk_widget_show(elsewhere);
    gtk_window_present(GTK_WINDOW(elsewhere));
    ASSERT_TRUE(spin_until([&] { return gtk_window_is_active(GTK_WINDOW(elsewhere)) && !gtk_window_is_active(window()); }));
  }
  // Incident A's id outlived its document, so this click may present the window but must fire
  // nothing.
  server.invoke_action(incident_a, "default");
  if (focus_can_move) {
    ASSERT_TRUE(spin_until([&] { return gtk_window_is_active(window()); })) << "the window was not brought forward";
  }
  spin_for(300);
  EXPECT_EQ(clicks(), json::array()) << "a click on Incident A reached Incident B";
  server.invoke_action(server.received()[1].id, "default");
  EXPECT_EQ(clicks(), json({"B"}));
  gtk_widget_destroy(elsewhere);
}

// The ended document's queued notifications are dropped later, when new ones push them out. Their
// errors must not reach the new document's objects, which are numbered the same.
TEST_F(CrashingWebProcess, DropsOfACrashedDocumentsNotificationsReachNoObjectOfTheNext) {
  RecordingNotificationServer server(RecordingNotificationServer::Answers::Never);
  ASSERT_TRUE(server.holds_name());
  // The crashed document fills the plain notifications' queue behind one the server holds.
  ASSERT_TRUE(run("new Notification('ready', { body: '' });"
                  "for (let i = 0; i < " + std::to_string(kMaxWaitingPlainNotifications) + "; i++)"
                  "  new Notification('old ' + i, { body: '' });"
                  "return null;")
                  .ok);
  ASSERT_TRUE(spin_until([&] { return server.received().size() == 1; }, 5000));
  crash();
  ASSERT_TRUE(spin_until([&] { return !loads_.empty() && page_answers(); }, 10000));
  // The next document's objects are numbered from 1 again; the old ones they push out were not theirs.
  ASSERT_TRUE(run("window.__errors = [];"
                  "for (let i = 0; i < 5; i++) new Notification('new ' + i, { body: '' }).onerror ="
                  "  () => window.__errors.push('new ' + i);"
                  "return null;")
                  .ok);
  spin_for(kSlowNotificationServerMs + 300);
  EXPECT_EQ(run("return window.__errors;").value, json::array());
  // The premise: old ones were dropped, the new ones kept.
  std::vector<std::string> summaries;
  spin_until([&] {
    server.answer_held();
    // 1 + bound in total: ready plus the surviving old ones and the five new ones.
    return server.received().size() == 1 + kMaxWaitingPlainNotifications;
  });
  spin_for(300);
  for (const auto& notification : server.received()) summaries.push_back(notification.summary);
  EXPECT_EQ(summaries.back(), "new 4");
  // The newest new one was sent and the oldest old one was dropped.
  EXPECT_EQ(std::count(summaries.begin(), summaries.end(), "old 0"), 0);
}

// Both a crash and a reload end the document. Its open and waiting dialogs must close, and the
// next document's dialog must not wait behind them.
TEST_F(CrashingWebProcess, TheDialogsOfAnEndedDocumentCloseAnswerCancelAndHoldUpNoneOfTheNext) {
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"its web process crashed", [&] { crash(); }},
      {"a new main document started", [&] { webkit_web_view_reload(view()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shared with the reply: after a failed check the dialog may answer as the test ends.
    auto answers = std::make_shared<std::vector<std::string>>();
    // The first confirm is shown and the second waits behind it.
    ASSERT_TRUE(run("window.confirm('Send an SOS?'); window.confirm('behind it'); return null;").ok);
    ASSERT_TRUE(spin_until([] { return visible_message_dialogs().size() == 1; }));
    ASSERT_EQ(dialog_text(visible_message_dialogs()[0]), "Send an SOS?");
    // One more asked for by that document, whose answer the test can read.
    router().invoke("main", "plugin:dialog|message", {{"message", "third"}, {"buttons", "OkCancel"}},
                          [answers](CommandOutcome outcome) { answers->push_back(outcome.value.get<std::string>()); });
    loads_.clear();
    c.end();
    ASSERT_TRUE(spin_until([] { return visible_message_dialogs().empty(); }, 3000)) << "the dialog stayed";
    // Only the router-level request has an answer to read here, and it must be Cancel. The page's
    // own confirms ended with their document.
    EXPECT_EQ(*answers, std::vector<std::string>({"Cancel"}));
    ASSERT_TRUE(spin_until([&] { return !loads_.empty() && page_answers(); }, 10000));
    spin_for(300);
    EXPECT_TRUE(visible_message_dialogs().empty()) << "a dialog of the ended document came back";

    // The next document's own dialog comes at once, and its answer reaches it.
    ASSERT_TRUE(run("window.__answer = undefined;"
                    "window.confirm('After').then(v => { window.__answer = v; }); return null;")
                    .ok);
    ASSERT_TRUE(spin_until([] { return visible_message_dialogs().size() == 1; }, 3000)) << "it waits behind another";
    EXPECT_EQ(dialog_text(visible_message_dialogs()[0]), "After");
    gtk_dialog_response(visible_message_dialogs()[0], GTK_RESPONSE_OK);
    ScriptResult answer = run(
        "for (let i = 0; i < 100 && window.__answer === undefined; i++) await new Promise(r => setTimeout(r, 10));"
        "return window.__answer;");
    EXPECT_EQ(answer.value, true);
  }
}

// The reload after a crash must load the address the view had when it crashed, fragment included.
TEST_F(CrashingWebProcess, AReloadAfterACrashComesBackToTheLastAddress) {
  ASSERT_TRUE(run("location.hash = '#/incidents/42'; return null;").ok);
  ASSERT_TRUE(spin_until([&] { return g_str_has_suffix(webkit_web_view_get_uri(view()), "#/incidents/42"); }));
  loaded_uris_.clear();
  crash();
  ASSERT_TRUE(spin_until([&] { return !loads_.empty() && page_answers(); }, 10000));
  // The premise: the view was at a screen of the page, not its bare document. (Signed out, the
  // page's router may already have moved on from the incident to its sign-in route.)
  ASSERT_TRUE(g_str_has_prefix(uri_at_crash_.c_str(), (page_document_uri() + "#/").c_str())) << uri_at_crash_;
  ASSERT_FALSE(loaded_uris_.empty());
  // The first load to start after the crash is the one compared.
  EXPECT_EQ(loaded_uris_[0], uri_at_crash_);
}

}  // namespace
}  // namespace velmora::testing
