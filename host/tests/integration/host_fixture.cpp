/*
 * Shared machinery for the integration tests: turning the GLib main loop until a condition holds
 * or a deadline passes, synthetic mouse and key events for GTK windows, a notification server that
 * records calls on the session bus, and the HostFixture that builds the application and runs
 * JavaScript in its page. Nearly every helper works by iterating the default main context on the
 * test thread, so the host's, WebKit's and GDBus's callbacks all run between checks. Scripts go
 * through run_in_view, which wraps the body so that every outcome comes back as JSON carrying
 * either ok or err; invoke builds on run to call host commands by name. The notification server
 * records each Notify and either answers it at once or holds it until answer_held or its
 * destructor.
 */
#include "host_fixture.hpp"

#include <glib/gstdio.h>

#include <chrono>
#include <memory>

namespace velmora::testing {

// done is checked before any iteration, so a condition that already holds returns at once. The 10
// ms timeout source makes each blocking iteration wake at least that often, so the deadline is
// seen even when nothing else is pending. The result is the last value of done: with timeout_ms of
// 5000 and no change, it is false after about 5 s.
bool spin_until(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = done();
  while (!reached && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    reached = done();
  }
  g_source_remove(tick);
  return reached;
}

// done never holds, so this runs the loop for the whole ms and dispatches whatever comes due.
void spin_for(int ms) { spin_until([] { return false; }, ms); }

bool is_wayland_display() {
  const char* name = G_OBJECT_TYPE_NAME(gdk_display_get_default());
  return name != nullptr && std::string(name) == "GdkWaylandDisplay";
}

// Sends a press and then a release straight to GTK's dispatcher, with x and y taken in the
// widget's GdkWindow. Spinning 50 ms after each event lets the handlers it starts run before the
// next one.
void click_at(GtkWidget* widget, double x, double y, guint button) {
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event holds its own reference, because gdk_event_free drops the window along with the
    // event.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    // Each event carries the default seat's pointer as its device.
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
    spin_for(50);
  }
}

// Takes the first hardware keycode the keymap gives for keyval (0 when it has none) and sends a
// press and then a release to the window's GdkWindow.
void press_key(GtkWindow* window, guint keyval, GdkModifierType state) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
  // The press may close the window: no release then.
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    // The weak pointer clears window once the window is finalized; the second test catches a
    // window that is still alive but no longer has a GdkWindow.
    if (window == nullptr || gtk_widget_get_window(GTK_WIDGET(window)) == nullptr) break;
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  // Removed only while the window lives; a finalized window has already cleared the weak pointer.
  if (window != nullptr) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  g_free(keys);
}

namespace {

// Introspection data for the part of the notification interface the server handles: Notify,
// GetCapabilities, and the two signals invoke_action emits.
constexpr const char* kNotificationsXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

}  // namespace

// Without a session bus the server stays inert. Otherwise it registers the object, asks for the
// name with REPLACE and DO_NOT_QUEUE, and spins up to five seconds until the name is either
// acquired or refused. Losing the name after owning it is reported as a test failure naming the
// new owner.
RecordingNotificationServer::RecordingNotificationServer(Answers answers, std::vector<std::string> capabilities)
    : answers_(answers), capabilities_(std::move(capabilities)) {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_ == nullptr) return;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
  static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications", node->interfaces[0],
                                                    &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // Not queued behind another owner: a test must not wait on, or talk to, a server it does not run.
  owner_ = g_bus_own_name_on_connection(
      bus_, "org.freedesktop.Notifications",
      static_cast<GBusNameOwnerFlags>(G_BUS_NAME_OWNER_FLAGS_REPLACE | G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE),
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<RecordingNotificationServer*>(self)->ownership_ = Ownership::Owned;
      },
      [](GDBusConnection*, const gchar* name, gpointer self) {
        auto* server = static_cast<RecordingNotificationServer*>(self);
        if (server->ownership_ == Ownership::Owned) {
          ADD_FAILURE() << "the test's notification server lost " << name << " to "
                        << name_owner_description(name);
        }
        // Covers both a name that was never granted and one lost after it was owned.
        server->ownership_ = Ownership::Refused;
      },
      this, nullptr);
  spin_until([this] { return ownership_ != Ownership::Waiting; }, 5000);
}

::testing::AssertionResult RecordingNotificationServer::holds_name() const {
  // Returned as an assertion result, so a failing test prints the name's current owner by pid and
  // command.
  if (ownership_ == Ownership::Owned) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the test's notification server does not own org.freedesktop.Notifications;"
                                       << " its owner is " << name_owner_description("org.freedesktop.Notifications");
}

// Asks the bus for the process id of the name's owner and adds that process's command name read
// from /proc, giving for example "pid 1234 (name)". The result is "nobody" when the bus call
// fails, which is the case for an unowned name.
std::string name_owner_description(const std::string& name) {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return "unknown (no session bus)";
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply == nullptr) return "nobody";
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_autofree gchar* comm_path = g_strdup_printf("/proc/%u/comm", pid);
  g_autofree gchar* command = nullptr;
  std::string description = "pid " + std::to_string(pid);
  if (g_file_get_contents(comm_path, &command, nullptr, nullptr)) {
    // g_strstrip drops the newline that ends /proc/PID/comm.
    description += " (" + std::string(g_strstrip(command)) + ")";
  }
  return description;
}

// Held Notify calls get an error here, so their callers are not left waiting on a server that is
// gone. The checks on owner_, registration_ and bus_ cover a constructor that stopped early for
// lack of a bus.
RecordingNotificationServer::~RecordingNotificationServer() {
  for (GDBusMethodInvocation* invocation : unanswered_) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "server stopped");
  }
  if (owner_) g_bus_unown_name(owner_);
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  if (bus_) g_object_unref(bus_);
}

// Answers the held calls in arrival order, each with the next value of last_id_: with last_id_ at
// 2 and three held, they get 3, 4 and 5.
void RecordingNotificationServer::answer_held() {
  for (GDBusMethodInvocation* invocation : unanswered_) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++last_id_));
  }
  unanswered_.clear();
}

// The signals go out with no destination, so any listener gets them, and ActivationToken comes
// before ActionInvoked whenever a token is given.
void RecordingNotificationServer::invoke_action(guint32 id, const std::string& action,
                                                const std::string& activation_token) {
  if (!activation_token.empty()) {
    g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "ActivationToken", g_variant_new("(us)", id, activation_token.c_str()), nullptr);
  }
  g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                "ActionInvoked", g_variant_new("(us)", id, action.c_str()), nullptr);
}

void RecordingNotificationServer::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                 const gchar* method, GVariant* parameters,
                                                 GDBusMethodInvocation* invocation, gpointer self) {
  auto* server = static_cast<RecordingNotificationServer*>(self);
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app_name, *app_icon, *summary, *body;
    guint32 replaces;
    g_autofree const gchar** actions = nullptr;
    g_autoptr(GVariant) hints = nullptr;
    gint32 expire = 0;
    // &s borrows strings from parameters; ^a&s yields an array of borrowed strings of which only
    // the array is freed by g_autofree; @a{sv} keeps hints as a new reference that g_autoptr
    // releases.
    g_variant_get(parameters, "(&su&s&s&s^a&s@a{sv}i)", &app_name, &replaces, &app_icon, &summary, &body, &actions,
                  &hints, &expire);
    Notification notification{app_name, app_icon, summary, body, replaces, 0, {}, -1, {}, {}, -1};
    // A non-zero replaces keeps that id; otherwise the counter gives the next one, so the first
    // new notification gets 1 and a later one replacing 1 keeps 1.
    notification.id = replaces != 0 ? replaces : ++server->last_id_;
    for (const gchar** action = actions; action != nullptr && *action != nullptr; ++action) {
      notification.actions.emplace_back(*action);
    }
    guchar urgency = 0;
    // Hints that are absent leave the fields at the values set above.
    if (g_variant_lookup(hints, "urgency", "y", &urgency)) notification.urgency = urgency;
    const gchar* text = nullptr;
    if (g_variant_lookup(hints, "desktop-entry", "&s", &text)) notification.desktop_entry = text;
    if (g_variant_lookup(hints, "sound-name", "&s", &text)) notification.sound_name = text;
    notification.expire_timeout = expire;
    server->received_.push_back(notification);
    // The call is recorded either way. With Answers::Never its reply is held, so the client's
    // Notify stays pending until answer_held or the destructor.
    if (server->answers_ == Answers::Never) {
      server->unanswered_.push_back(invocation);
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notification.id));
    return;
  }
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    GVariantBuilder names;
    g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
    for (const std::string& capability : server->capabilities_) g_variant_builder_add(&names, "s", capability.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &names));
    return;
  }
  // Any other method is refused as unknown, with the method's name as the message.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

void HostFixture::SetUp() {
  // Every test starts as a first run: no window size kept by an earlier test.
  g_remove(window_state_file().c_str());
  load(embedded_bundle());
}

// Creates and builds a new application, opens its window, and waits up to 20 s for the page's load
// to finish.
void HostFixture::load(const EmbeddedBundle& bundle) {
  app_.reset(velmora_application_new());
  velmora_application_build(app_.get(), bundle);
  std::string error;
  ASSERT_TRUE(velmora_application_open_window(app_.get(), error)) << error;
  bool loaded = false;
  g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &loaded);
  ASSERT_TRUE(spin_until([&] { return loaded; }, 20000)) << "the document did not load";
  // Disconnected by data pointer because loaded lives on this stack frame; a later load-changed
  // would otherwise write into a frame that is gone.
  g_signal_handlers_disconnect_matched(view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);
}

void HostFixture::TearDown() {
  app_.reset();  // destroys the window if the test has not
  // Lets main-loop work queued by the application's teardown run before the next test starts.
  spin_for(50);
}

ScriptResult HostFixture::run(const std::string& body, int timeout_ms) { return run_in_view(view(), body, timeout_ms); }

// The body runs as the body of an async function. Its value, with undefined turned into null,
// comes back inside {ok}; anything thrown comes back as a string in {err}. For example, "return
// 2;" yields {"ok":2}, which becomes {true, 2}.
ScriptResult run_in_view(WebKitWebView* view, const std::string& body, int timeout_ms) {
  const std::string wrapped =
      "try { const value = await (async () => { " + body +
      " })(); return JSON.stringify({ ok: value === undefined ? null : value }); }"
      " catch (e) { return JSON.stringify({ err: typeof e === 'string' ? e : String(e && e.message || e) }); }";
  struct Pending {
    bool done = false;
    std::string text;
    std::string error;
  };
  // Shared with the callback: an answer that comes after the timeout must find it still there.
  auto pending = std::make_shared<Pending>();
  // The callback receives a heap copy of the shared pointer and deletes it through hold as soon as
  // it runs, so Pending lives as long as either side needs it.
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Pending>> hold(static_cast<std::shared_ptr<Pending>*>(data));
        Pending* p = hold->get();
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          p->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          p->error = error ? error->message : "script failed";
          if (error) g_error_free(error);
        }
        p->done = true;
      },
      new std::shared_ptr<Pending>(pending));
  // On timeout the script may still be running; its late answer lands in the Pending the callback
  // still holds.
  if (!spin_until([&] { return pending->done; }, timeout_ms)) return {false, nullptr, "timed out"};
  if (!pending->error.empty()) return {false, nullptr, pending->error};
  nlohmann::json reply = nlohmann::json::parse(pending->text, nullptr, false);
  if (reply.is_discarded()) return {false, nullptr, "unreadable result: " + pending->text};
  if (reply.contains("err")) return {false, nullptr, reply["err"].get<std::string>()};
  return {true, reply["ok"], {}};
}

// The command name is JSON-encoded, so quotes in it stay inside a string literal, and the
// arguments are written out as an object literal.
ScriptResult HostFixture::invoke(const std::string& command, const nlohmann::json& args) {
  return run("return await window.__VELMORA_HOST__.invoke(" + nlohmann::json(command).dump() + ", " + args.dump() + ");");
}

}  // namespace velmora::testing
