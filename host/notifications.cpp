#include "notifications.hpp"

#include <gio/gio.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace velmora {
namespace {

constexpr int kNotifyTimeoutMs = 5000;

struct DesktopNotification {
  std::string summary;
  std::string body;
};

// The application and icon name the desktop shows: the executable's file name.
const std::string& executable_name() {
  static const std::string name = [] {
    g_autofree gchar* target = g_file_read_link("/proc/self/exe", nullptr);
    if (target != nullptr) {
      g_autofree gchar* base = g_path_get_basename(target);
      return std::string(base);
    }
    const char* prgname = g_get_prgname();
    return std::string(prgname != nullptr ? prgname : "");
  }();
  return name;
}

// Sends the page's notifications to org.freedesktop.Notifications, one call
// at a time so that they arrive in the order the page made them.
class NotificationSender : public std::enable_shared_from_this<NotificationSender> {
 public:
  ~NotificationSender() { g_clear_object(&bus_); }

  void send(DesktopNotification notification) {
    if (waiting_.size() == kMaxWaitingNotifications) {
      waiting_.pop_front();
      if (dropped_++ == 0) g_message("the notification server is slow; dropping the oldest waiting notifications");
    }
    waiting_.push_back(std::move(notification));
    pump();
  }

 private:
  // Keeps the sender alive while a call it started is in flight.
  using Hold = std::shared_ptr<NotificationSender>;

  void pump() {
    if (busy_ || waiting_.empty()) return;
    busy_ = true;
    if (bus_ == nullptr) {
      g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Hold(shared_from_this()));
      return;
    }
    DesktopNotification next = std::move(waiting_.front());
    waiting_.pop_front();
    const std::string& app = executable_name();
    g_dbus_connection_call(bus_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", app.c_str(), 0u, app.c_str(), next.summary.c_str(),
                                         next.body.c_str(), nullptr, nullptr, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, on_sent,
                           new Hold(shared_from_this()));
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Hold> self(static_cast<Hold*>(data));
    g_autoptr(GError) error = nullptr;
    (*self)->bus_ = g_bus_get_finish(result, &error);
    (*self)->busy_ = false;
    if ((*self)->bus_ == nullptr) {
      // No session bus: the page has its answers already and only loses the popups.
      g_message("desktop notifications not shown: %s", error->message);
      (*self)->waiting_.clear();
      return;
    }
    (*self)->pump();
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Hold> self(static_cast<Hold*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // The page has its answer already; a desktop without a notification server only loses the popup.
    if (reply == nullptr) g_message("desktop notification not shown: %s", error->message);
    (*self)->busy_ = false;
    if ((*self)->waiting_.empty()) (*self)->dropped_ = 0;
    (*self)->pump();
  }

  std::deque<DesktopNotification> waiting_;
  GDBusConnection* bus_ = nullptr;
  bool busy_ = false;  // the bus lookup or one Notify call is in flight
  std::size_t dropped_ = 0;
};

std::string text_member(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

void register_notification_service(CommandRouter& router) {
  auto sender = std::make_shared<NotificationSender>();
  router.add_service_command("notification", "is_permission_granted",
                             [](const nlohmann::json&, const Reply& reply) { reply(CommandOutcome::success(true)); });
  router.add_service_command("notification", "request_permission", [](const nlohmann::json&, const Reply& reply) {
    reply(CommandOutcome::success("granted"));
  });
  router.add_service_command("notification", "notify", [sender](const nlohmann::json& args, const Reply& reply) {
    auto options = args.is_object() ? args.find("options") : args.end();
    if (!args.is_object() || options == args.end() || !options->is_object()) {
      reply(CommandOutcome::failure("invalid args `options` for command `notify`: expected an object with a title"));
      return;
    }
    sender->send({text_member(*options, "title"), text_member(*options, "body")});
    reply(CommandOutcome::success());
  });
}

}  // namespace velmora
