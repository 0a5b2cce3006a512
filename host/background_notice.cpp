/*
 * Shows one persistent desktop notification through the freedesktop Notifications service on the
 * session bus, and turns its actions into the on_open and on_quit callbacks. The shared State
 * holds the bus, the signal subscription, the server's id of the shown notice and the pending
 * activation token. The signal handler reaches State through a weak_ptr, while each pending Notify
 * reply holds a shared_ptr that keeps State alive until the reply arrives. show() sends the
 * current id so that the server replaces the notice. withdraw() marks the notice withdrawn, so a
 * reply that arrives later closes what it shows. Without a session bus, show and withdraw do
 * nothing.
 */
#include "background_notice.hpp"

#include <gio/gio.h>

#include <utility>

#include "core/config.hpp"
#include "desktop_language.hpp"

namespace velmora {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kQuitAction = "quit";

}  // namespace

struct BackgroundNotice::State {
  std::function<void(const std::string&)> on_open;
  std::function<void()> on_quit;
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  guint32 id = 0;                 // the server's id of the notice shown, 0 when none
  bool withdrawn = true;          // a reply that comes after withdraw() closes what it shows
  std::string activation_token;  // sent just before the click it belongs to

  // Unsubscribing runs the subscription's destroy callback, which deletes the weak_ptr given as
  // its user data.
  ~State() {
    if (bus != nullptr && subscription != 0) g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_clear_object(&bus);
  }

  void close_shown() {
    // There is nothing to close before a reply has set an id; the id is then reset to 0, so a
    // second withdraw sends nothing.
    if (bus == nullptr || id == 0) return;
    g_dbus_connection_call(bus, kName, kPath, kName, "CloseNotification", g_variant_new("(u)", id), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    id = 0;
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer data) {
    // The lock yields nothing once State has been destroyed, so a late signal does nothing.
    std::shared_ptr<State> self = static_cast<std::weak_ptr<State>*>(data)->lock();
    // ActivationToken and ActionInvoked both carry (us); other signals of the interface, such as
    // NotificationClosed with (uu), are dropped here.
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* text = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &text);
    // Signals for other applications' notices arrive on the same interface, so only those carrying
    // this notice's id pass.
    if (id == 0 || id != self->id) return;
    if (g_strcmp0(signal, "ActivationToken") == 0) {
      // The token arrives just before the ActionInvoked it belongs to and is held until then.
      self->activation_token = text;
    } else if (g_strcmp0(signal, "ActionInvoked") == 0) {
      // The token is emptied, so a later click that comes without a token gets an empty string
      // instead of this one.
      const std::string token = std::exchange(self->activation_token, {});
      // Both callbacks may end the notice's owner: nothing of `self` is used after them.
      if (g_strcmp0(text, kQuitAction) == 0) self->on_quit();
      else self->on_open(token);
    }
  }
};

BackgroundNotice::BackgroundNotice(std::function<void(const std::string&)> on_open, std::function<void()> on_quit)
    : state_(std::make_shared<State>()) {
  state_->on_open = std::move(on_open);
  state_->on_quit = std::move(on_quit);
  // This is a blocking call; on failure bus stays null, and every later call checks for that.
  state_->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (state_->bus == nullptr) return;
  // The subscription matches every signal from that sender on that path; on_signal filters by name
  // and id.
  state_->subscription = g_dbus_connection_signal_subscribe(
      state_->bus, nullptr, kName, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, State::on_signal,
      new std::weak_ptr<State>(state_), [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
}

BackgroundNotice::~BackgroundNotice() {
  withdraw();
  // The withdrawal is on its way before the process may end.
  if (state_->bus != nullptr) g_dbus_connection_flush_sync(state_->bus, nullptr, nullptr);
}

void BackgroundNotice::show(const std::string& title, const std::string& body) {
  if (state_->bus == nullptr) return;
  // The flag is cleared before sending, so the reply to this Notify keeps the notice; a withdraw()
  // before the reply sets it again.
  state_->withdrawn = false;
  const HostTexts& texts = host_texts();
  const std::string app(kHostConfig.product_name);
  const std::string desktop_entry(kHostConfig.identifier);
  // Actions come as key and label pairs; "default" is the click on the notice itself, which
  // on_signal handles like Open.
  const gchar* actions[] = {"default", texts.open, kQuitAction, texts.quit, nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry.c_str()));
  // Urgency 1 is the standard's normal level.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  // Expires never: it is how the user finds the app again.
  g_dbus_connection_call(
      state_->bus, kName, kPath, kName, "Notify",
      g_variant_new("(susss^as@a{sv}i)", app.c_str(), state_->id, desktop_entry.c_str(), title.c_str(), body.c_str(),
                    actions, g_variant_builder_end(&hints), 0),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The heap shared_ptr keeps State alive until this reply; the unique_ptr frees it on every
        // return path.
        std::unique_ptr<std::shared_ptr<State>> hold(static_cast<std::shared_ptr<State>*>(data));
        State& self = **hold;
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply == nullptr) {
          // On failure the id is left as it was.
          g_message("background notice not shown: %s", error->message);
          return;
        }
        // The stored id lets the next show() replace this notice and lets withdraw() close it.
        g_variant_get(reply, "(u)", &self.id);
        // withdraw() was called while Notify was in flight, so what was just shown is closed at
        // once.
        if (self.withdrawn) self.close_shown();
      },
      new std::shared_ptr<State>(state_));
}

void BackgroundNotice::withdraw() {
  state_->withdrawn = true;
  state_->close_shown();
}

}  // namespace velmora
